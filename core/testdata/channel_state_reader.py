# An independent reader of the client copy: Python's struct module. The field list of the block's
# description is loaded and checked against the published offsets below; the reads then go by the
# list.
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'support'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import record_fields  # noqa: E402

# The published layout: the offset of every field, and the sizes.
SCRIPT = {
    'ReturnStack': 0, 'StackDepth': 64, 'ResumeLine': 65, 'HandlerLines': 69, 'Timers': 197,
    'Stopwatches': 217, 'Bools': 237, 'Vars': 247, 'Strs': 287, 'Floats': 2847, 'FindFlag': 2887,
    'DialNumber': 2888, 'CallNumber': 2905, 'CallSubscriber': 2937, 'CallAccount': 2954,
    'CallDuration': 2971, 'CallNote': 2973, 'Email': 3006, 'CtiConType': 6081, 'CtiConExt1': 6082,
    'CtiConExt2': 6099, 'CtiConCo1': 6116, 'CtiConCo2': 6133, 'CtiConTime': 6150,
    'CtiConDir': 6152, 'CtiExtNumber': 6153, 'CtiExtDdi': 6185, 'Events': 6217, 'Result': 6221,
}
EMAIL = {
    'To': 0, 'To1': 256, 'To2': 512, 'To3': 768, 'Subject': 1024, 'Body': 1280,
    'Attachment': 1536, 'From': 1792, 'FromName': 2048, 'User': 2304, 'Password': 2560,
    'Host': 2816, 'Auth': 3072, 'Port': 3073,
}
LOGIN = {'PeerIp': 0, 'PeerPort': 16, 'PeerOpenPort': 18, 'PeerKey': 20, 'PeerPrevKey': 37,
         'PeerExpiry': 54}
SIGNAL = {
    'Reserved': 0, 'Tei': 1, 'Crv': 2, 'DChannel': 4, 'CrvFlag': 5, 'BChannel': 6, 'Incoming': 7,
    'CallId': 8, 'ExtraNumber': 73, 'CalledNumber': 90, 'CallingNumber': 107,
    'ConnectedNumber': 124, 'SlotTime': 141, 'Connected': 149, 'StateTime': 150, 'CallSlot': 158,
}
STATE = {
    'Scripts': 0, 'Logins': 1593600, 'GlobalBools': 1609472, 'GlobalVars': 1609572,
    'GlobalStrs': 1609972, 'GlobalDates': 1635572, 'Semaphores': 1636472, 'Signals': 1636728,
    'CtiExtConnId': 1677432, 'CtiConnId': 1681784, 'CtiExtCalls': 1682808,
}

layouts = record_fields.Layouts('core/UChannelState.h')
ST = layouts.check('TChannelState', STATE, 1683064)
SC = layouts.check('TChannelScript', SCRIPT, 6225)
EM = layouts.check('TScriptEmail', EMAIL, 3075)
LO = layouts.check('TPeerLogin', LOGIN, 62)
SI = layouts.check('TSignalCall', SIGNAL, 159)

b = open(sys.argv[1], 'rb').read()
def u8(o): return b[o]
def u16(o): return struct.unpack_from('<H', b, o)[0]
def u32(o): return struct.unpack_from('<I', b, o)[0]
def i32(o): return struct.unpack_from('<i', b, o)[0]
def f32(o): return repr(struct.unpack_from('<f', b, o)[0])
def dt(o): return repr(struct.unpack_from('<d', b, o)[0])
def ss(o): return b[o + 1:o + 1 + b[o]].decode('cp1250')
def raw(o, n): return b[o:o + n].hex()
def element(table, name, i):
    """Offset of element i (from 0) of an array field of a struct."""
    f = table[name]
    return f.offset + i * f.element
def rec(array, size, c, off): return ST[array].offset + (c - 1) * size + off
def scr(c, name, i=0): return rec('Scripts', layouts.size_of('TChannelScript'), c, element(SC, name, i))
def mail(c, name): return scr(c, 'Email') + EM[name].offset
def login(c, name): return rec('Logins', layouts.size_of('TPeerLogin'), c, LO[name].offset)
def sig(c, name): return rec('Signals', layouts.size_of('TSignalCall'), c, SI[name].offset)
def glob(name, i): return element(ST, name, i)
r = [
  ('len', len(b)),
  ('ret1_0', i32(scr(1, 'ReturnStack'))), ('ret256_15', i32(scr(256, 'ReturnStack', 15))),
  ('depth', u8(scr(256, 'StackDepth'))), ('resume', i32(scr(256, 'ResumeLine'))),
  ('h0', i32(scr(256, 'HandlerLines'))), ('h31', i32(scr(256, 'HandlerLines', 31))),
  ('timer5', u32(scr(256, 'Timers', 4))), ('stopw1', u32(scr(256, 'Stopwatches'))),
  ('bool9', u8(scr(256, 'Bools', 9))), ('var0', i32(scr(1, 'Vars'))),
  ('var9', i32(scr(256, 'Vars', 9))), ('str9', ss(scr(256, 'Strs', 9))),
  ('float9', f32(scr(256, 'Floats', 9))), ('find', u8(scr(256, 'FindFlag'))),
  ('dial', ss(scr(256, 'DialNumber'))), ('callnum', ss(scr(256, 'CallNumber'))),
  ('callsub', ss(scr(256, 'CallSubscriber'))), ('callacc', ss(scr(256, 'CallAccount'))),
  ('calldur', u16(scr(256, 'CallDuration'))), ('callnote', ss(scr(256, 'CallNote'))),
  ('mailto', ss(mail(256, 'To'))), ('mailto3', ss(mail(256, 'To3'))),
  ('subj', ss(mail(256, 'Subject'))), ('user', ss(mail(256, 'User'))),
  ('pass', raw(mail(256, 'Password'), EM['Password'].size)),
  ('pass1', raw(mail(1, 'Password'), EM['Password'].size)),
  ('host', ss(mail(256, 'Host'))), ('auth', u8(mail(256, 'Auth'))), ('port', u16(mail(256, 'Port'))),
  ('ctitype', u8(scr(256, 'CtiConType'))), ('ctiext1', ss(scr(256, 'CtiConExt1'))),
  ('ctico2', ss(scr(256, 'CtiConCo2'))), ('ctitime', u16(scr(256, 'CtiConTime'))),
  ('ctidir', u8(scr(256, 'CtiConDir'))), ('ctinum', ss(scr(256, 'CtiExtNumber'))),
  ('ctiddi', ss(scr(256, 'CtiExtDdi'))), ('events', u32(scr(256, 'Events'))),
  ('result', i32(scr(256, 'Result'))),
  ('ip', ss(login(255, 'PeerIp'))), ('pport', u16(login(255, 'PeerPort'))),
  ('popen', u16(login(255, 'PeerOpenPort'))),
  ('pkey', raw(login(255, 'PeerKey'), LO['PeerKey'].size)),
  ('pprev', raw(login(255, 'PeerPrevKey'), LO['PeerPrevKey'].size)),
  ('pexp', dt(login(255, 'PeerExpiry'))),
  ('gbool99', u8(glob('GlobalBools', 99))), ('gvar0', i32(glob('GlobalVars', 0))),
  ('gvar99', i32(glob('GlobalVars', 99))), ('gstr99', ss(glob('GlobalStrs', 99))),
  ('gdate99', ss(glob('GlobalDates', 99))),
  ('sem1', u8(glob('Semaphores', 0))), ('sem256', u8(glob('Semaphores', 255))),
  ('stei', u8(sig(256, 'Tei'))), ('scrv', u16(sig(256, 'Crv'))), ('sdch', u8(sig(256, 'DChannel'))),
  ('scrvf', u8(sig(256, 'CrvFlag'))), ('sbch', u8(sig(256, 'BChannel'))),
  ('sinc', u8(sig(256, 'Incoming'))),
  ('scallid', ss(sig(256, 'CallId'))), ('scalled', ss(sig(256, 'CalledNumber'))),
  ('scalling', ss(sig(256, 'CallingNumber'))),
  ('sconn', ss(sig(256, 'ConnectedNumber'))), ('sslot', dt(sig(256, 'SlotTime'))),
  ('sconnected', u8(sig(256, 'Connected'))),
  ('stime', dt(sig(256, 'StateTime'))), ('scallslot', u8(sig(256, 'CallSlot'))),
  ('connid256', ss(glob('CtiExtConnId', 255))), ('ctiid256', u32(glob('CtiConnId', 255))),
  ('calls256', u8(glob('CtiExtCalls', 255))),
]
for k, v in r: print('%s=%s' % (k, v))
