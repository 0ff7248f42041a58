# The whole-block copy decoded by an independent reader: Python's struct module. The field list of
# the block's description is loaded and checked against the published offsets below; the reads
# then go by the list.
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'support'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import record_fields  # noqa: E402

# The published layout: the offset of every field this reader decodes, and the sizes.
STATUS = {
    'RecordKind': 0, 'RecordSize': 1, 'SystemStopped': 5, 'K6BytesReceived': 6, 'K6BytesSent': 14,
    'K6RateTick': 22, 'K6WindowBytesReceived': 26, 'K6SendRate': 30, 'K6WindowBytesSent': 34,
    'K6ReceiveRate': 42, 'RecordingsTotal': 66, 'CallsTotal': 70, 'RegistrationsTotal': 74,
    'Modules': 78, 'RecordingActive': 326, 'RecordedSamples': 582, 'RecPaused': 1606,
    'RecLevel': 1862, 'LevelMax': 2374, 'LevelCount': 2886, 'LevelSum': 3910,
    'PlaybackActive': 4934, 'PlayedSamples': 5190, 'ListenChannel': 6214,
    'IsdnTraceChannel': 6215, 'IsdnTei': 6217, 'IsdnCrv': 6473, 'PlayAutoStop': 6985,
    'PhoneModel': 13385, 'PhoneLcd': 13641, 'PhoneState': 52041, 'PhoneRing': 52809,
    'Dtmf': 54601, 'Clip': 63049, 'K6LoopCount': 67401, 'K5LoopCount': 67405,
    'P7LoopCount': 67409, 'W8LoopCount': 67413, 'ServerTimerEntered': 67417,
    'ServerTimerFinished': 67421, 'ClientLinesReceived': 67425, 'ClientSessionPasses': 67429,
    'PriCard': 67433, 'PriConfigFlag': 67441, 'RingCount': 67561, 'ClientAlarmLine': 67817,
    'PendingMessageCode': 68073, 'AlarmCode': 68074, 'ReportedAlarmCode': 68075,
    'AlarmTime': 68334, 'LastBillingTime': 68342, 'LastRecordingTime': 68350,
    'CrmNumber': 68358, 'CrmDirection': 76550, 'CrmActive': 76806, 'CrmRinging': 77062,
    'CrmConnected': 77318, 'CrmStateTime': 77574, 'CrmLecturer': 79622, 'K5LineState': 80646,
    'ScriptStatus': 80902, 'ScriptDebug': 164870, 'P7ReplyTick': 164871, 'P7LineState': 164875,
    'P7ModuleTimeout': 165131, 'K5LinkState': 165195, 'CtiResult': 165199, 'SqlState': 165203,
    'SqlServerInfo': 165204, 'RecordingSlotsUsed': 165460, 'PendingCallSlotsUsed': 165462,
    'FinishedCallSlotsUsed': 165464, 'SystemTraceChannel': 165466, 'StatusTime': 165467,
}
MODULE = {'ModuleState': 0, 'LinkQuality': 1, 'ErrorFlags': 5, 'SyncCount': 9,
          'BufferFullCount': 13, 'BufferLevel': 17, 'WatchdogCount': 21, 'Watchdog2Count': 25,
          'LinkState': 29, 'TxSyncState': 30}
SCRIPT = {'ProgramCounter': 0, 'Running': 4, 'Error': 5, 'DebugPause': 6, 'Message': 7, 'Info': 263}

layouts = record_fields.Layouts('core/USystemStatus.h')
F = layouts.check('TSystemStatus', STATUS, 165475)
M = layouts.check('TK6ModuleStatus', MODULE, 31)
S = layouts.check('TScriptStatus', SCRIPT, 328)

b = open(sys.argv[1], 'rb').read()
def u8(o): return b[o]
def u16(o): return struct.unpack_from('<H', b, o)[0]
def u32(o): return struct.unpack_from('<I', b, o)[0]
def i32(o): return struct.unpack_from('<i', b, o)[0]
def u64(o): return struct.unpack_from('<Q', b, o)[0]
def dt(o): return repr(struct.unpack_from('<d', b, o)[0])
def ss(o): return b[o + 1:o + 1 + b[o]].decode('cp1250')
def at(name, *index):
    """Offset of element index (counted from 1 for the first bound) of a field."""
    f = F[name]
    off = f.offset
    stride = f.size
    for i, d in zip(index, f.dims):
        stride //= d
        off += (i - 1) * stride
    return off
def mod(n, name): return F['Modules'].offset + (n - 1) * layouts.size_of('TK6ModuleStatus') + M[name].offset
def scr(c, name): return F['ScriptStatus'].offset + (c - 1) * layouts.size_of('TScriptStatus') + S[name].offset
r = [
  ('len', len(b)), ('kind', u8(at('RecordKind'))), ('size', u32(at('RecordSize'))),
  ('stopped', u8(at('SystemStopped'))),
  ('rx', u64(at('K6BytesReceived'))), ('tx', u64(at('K6BytesSent'))), ('tick', u32(at('K6RateTick'))),
  ('wrx', u32(at('K6WindowBytesReceived'))), ('srate', u32(at('K6SendRate'))),
  ('wtx', u32(at('K6WindowBytesSent'))), ('rrate', u32(at('K6ReceiveRate'))),
  ('recs', u32(at('RecordingsTotal'))), ('calls', u32(at('CallsTotal'))),
  ('regs', u32(at('RegistrationsTotal'))),
  ('m3state', u8(mod(3, 'ModuleState'))), ('m3lq', u32(mod(3, 'LinkQuality'))),
  ('m3err', u32(mod(3, 'ErrorFlags'))), ('m3sync', u32(mod(3, 'SyncCount'))),
  ('m3full', u32(mod(3, 'BufferFullCount'))), ('m3wd', u32(mod(3, 'WatchdogCount'))),
  ('m3wd2', u32(mod(3, 'Watchdog2Count'))), ('m3link', u8(mod(3, 'LinkState'))),
  ('m8tx', u8(mod(8, 'TxSyncState'))),
  ('act1', u8(at('RecordingActive', 1))), ('act256', u8(at('RecordingActive', 256))),
  ('samples256', u32(at('RecordedSamples', 256))), ('paused2', u8(at('RecPaused', 2))),
  ('level256', u16(at('RecLevel', 256))), ('lmax256', u16(at('LevelMax', 256))),
  ('lcount256', u32(at('LevelCount', 256))), ('lsum256', u32(at('LevelSum', 256))),
  ('play9', u8(at('PlaybackActive', 9))), ('played9', u32(at('PlayedSamples', 9))),
  ('listen', u8(at('ListenChannel'))), ('trace', u16(at('IsdnTraceChannel'))),
  ('tei7', u8(at('IsdnTei', 7))), ('crv7', u16(at('IsdnCrv', 7))),
  ('autostop7', u8(at('PlayAutoStop', 7))), ('model256', u8(at('PhoneModel', 256))),
  ('lcd256_5', ss(at('PhoneLcd', 256, 6))), ('lcd1_0', ss(at('PhoneLcd', 1, 1))),
  ('pstate17_1', u8(at('PhoneState', 17, 2))), ('ring5', u8(at('PhoneRing', 5))),
  ('dtmf256', ss(at('Dtmf', 256))), ('clip3', ss(at('Clip', 3))),
  ('k6loop', u32(at('K6LoopCount'))), ('k5loop', u32(at('K5LoopCount'))),
  ('p7loop', u32(at('P7LoopCount'))), ('w8loop', u32(at('W8LoopCount'))),
  ('tent', u32(at('ServerTimerEntered'))), ('tfin', u32(at('ServerTimerFinished'))),
  ('lines', u32(at('ClientLinesReceived'))), ('passes', u32(at('ClientSessionPasses'))),
  ('pri8', u8(at('PriCard', 8))), ('pricfg1', u8(at('PriConfigFlag', 1))),
  ('rings256', u8(at('RingCount', 256))),
  ('alarmline', ss(at('ClientAlarmLine'))), ('msg', u8(at('PendingMessageCode'))),
  ('alarm', u8(at('AlarmCode'))), ('repalarm', u8(at('ReportedAlarmCode'))),
  ('alarmtime', dt(at('AlarmTime'))), ('billtime', dt(at('LastBillingTime'))),
  ('rectime', dt(at('LastRecordingTime'))),
  ('crm256', ss(at('CrmNumber', 256))), ('crmdir4', u8(at('CrmDirection', 4))),
  ('crmact4', u8(at('CrmActive', 4))), ('crmring4', u8(at('CrmRinging', 4))),
  ('crmconn4', u8(at('CrmConnected', 4))), ('crmtime256', dt(at('CrmStateTime', 256))),
  ('lect256', i32(at('CrmLecturer', 256))), ('k5line0', u8(at('K5LineState', 1))),
  ('k5line255', u8(at('K5LineState', 256))),
  ('pc256', i32(scr(256, 'ProgramCounter'))), ('run256', u8(scr(256, 'Running'))),
  ('err256', u8(scr(256, 'Error'))), ('dbg256', u8(scr(256, 'DebugPause'))),
  ('smsg256', ss(scr(256, 'Message'))), ('info256', ss(scr(256, 'Info'))),
  ('info1', ss(scr(1, 'Info'))), ('sdebug', u8(at('ScriptDebug'))), ('p7tick', u32(at('P7ReplyTick'))),
  ('p7line256', u8(at('P7LineState', 256))), ('p7to16', u32(at('P7ModuleTimeout', 16))),
  ('k5link', i32(at('K5LinkState'))), ('cti', i32(at('CtiResult'))), ('sql', u8(at('SqlState'))),
  ('sqlinfo', ss(at('SqlServerInfo'))),
  ('recslots', u16(at('RecordingSlotsUsed'))), ('pendslots', u16(at('PendingCallSlotsUsed'))),
  ('finslots', u16(at('FinishedCallSlotsUsed'))),
  ('systrace', u8(at('SystemTraceChannel'))), ('stattime', dt(at('StatusTime'))),
]
for k, v in r: print('%s=%s' % (k, v))
