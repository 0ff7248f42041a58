# Independent model of the settings files of older server versions, for the tests. Built with
# Python's struct module from the published tables of the older layouts, it writes a legacy image
# and, beside it, the 125,619-byte current block that its conversion must give.
#
#   legacy_settings.py LAYOUT SEED LEGACY_PATH EXPECTED_PATH [OFFSET:KIND=VALUE ...]
#
# LAYOUT is 123699, 123435, 47819, 35120, 37892 or 9700. The legacy image is filled with bytes
# from a generator seeded with SEED; the length byte of every text the conversion reads is drawn
# from 0 to a little past the field's capacity, so that cut and over-long lengths both occur.
# Patches OFFSET:KIND=VALUE are then applied to the image: KIND B (byte), H (16-bit), s16 etc.
# (short string of that capacity, Windows-1250), x (hex bytes).
#
#   legacy_settings.py net PATH [NAME=VALUE ...]
#
# writes a 21,318-byte legacy network users image: every byte 0x5A except the fields named:
# enabled, port, nameU, passwordU, rangeU (zero-ended), voiceU for users U = 1-16.
#
# Several jobs may follow each other in one run, separated by "--".
import random
import struct
import sys

CUR_SIZE = 125619

# ---- the current layout, the fields the conversions write: (offset, element stride) ----------
CUR = {
    'Autostart': (5, 0),
    'ChannelType': (6, 41),
    'ChannelControlMode': (10502, 1),
    'ChannelSilenceOff': (10758, 1),
    'ChannelTriggerLevel': (11014, 1),
    'ChannelHoldLevel': (11270, 1),
    'ChannelPabxPairing': (11526, 1),
    'ChannelNumber': (11782, 17),
    'ChannelMinCallTime': (16134, 1),
    'ChannelDelayTime': (16390, 1),
    'ChannelK5Line': (16646, 1),
    'ChannelIsdnVoipData': (16902, 1),
    'ChannelCompression': (17158, 1),
    'ChannelDynamicCompression': (17414, 1),
    'ChannelTransferTestTime': (17670, 1),
    'ChannelCtiLine': (17926, 9),
    'ChannelAnalogClip': (20230, 1),
    'ChannelDspFunctions': (20486, 1),
    'ModulePort': (20742, 41),
    'K5ATRecorderId': (21206, 17),
    'ModuleKind': (21342, 1),
    'RecBufferDir': (21350, 0),
    'PlaybackDir': (21606, 0),
    'RecMainDir': (21862, 0),
    'ExportDir': (22630, 0),
    'PromptsDir': (22886, 0),
    'ProgramsDir': (23142, 0),
    'ShareDir': (23398, 0),
    'InfoDir': (23654, 0),
    'ArchiveDir': (23910, 0),
    'ProcessPriority': (24166, 0),
    'MainThreadPriority': (24167, 0),
    'K6ThreadPriority': (24168, 0),
    'K5P7ThreadPriority': (24169, 0),
    'W8ThreadPriority': (24170, 0),
    'K6Enabled': (24171, 0),
    'K5Enabled': (24172, 0),
    'W8Enabled': (24173, 0),
    'P7Enabled': (24174, 0),
    'DeleteExpiredCalls': (24175, 0),
    'DeleteExpiredRecordings': (24176, 0),
    'JoinedCallsEnabled': (24177, 0),
    'BillingDelayTime': (24178, 0),
    'AutoExportMode': (24179, 0),
    'AutoDeleteRegistrations': (24180, 0),
    'DeleteRegistrationsAge': (24181, 0),
    'DeleteWhenBufferFull': (24182, 0),
    'MultiCardPortEnabled': (24186, 0),
    'Reserved24202': (24202, 0),
    'AutoArchive': (24442, 0),
    'P7Module': (24443, 0),
    'ReportInterval': (24539, 0),
    'ReportFile': (24541, 0),
    'ReportEmailEnabled': (24797, 0),
    'ReportSender': (24798, 0),
    'ReportSmtpHost': (24926, 0),
    'ReportSmtpUser': (24990, 0),
    'ReportSmtpPassword': (25054, 0),
    'ReportSmtpAuth': (25118, 0),
    'ReportRecipient': (25119, 0),
    'ReportSubject': (25247, 0),
    'AlarmShowMessage': (25375, 0),
    'AlarmLogFile': (25376, 0),
    'AlarmEmailEnabled': (25632, 0),
    'AlarmSender': (25633, 0),
    'AlarmSmtpHost': (25761, 0),
    'AlarmSmtpUser': (25825, 0),
    'AlarmSmtpPassword': (25889, 0),
    'AlarmSmtpAuth': (25953, 0),
    'AlarmRecipient': (25954, 0),
    'AlarmSubject': (26082, 0),
    'AlarmOnDiskFull': (26210, 0),
    'AlarmOnK6Link': (26211, 0),
    'AlarmOnK5Link': (26212, 0),
    'AlarmOnP7Link': (26213, 0),
    'AlarmOnW8Error': (26214, 0),
    'AlarmOnPriSync': (26215, 0),
    'AlarmOnBriSync': (26216, 0),
    'AlarmNoRecordingMinutes': (26217, 0),
    'AlarmOnTapiLink': (26219, 0),
    'AlarmOnDatabaseLink': (26220, 0),
    'CtiDriver': (26221, 0),
    'CtiComPort': (26286, 0),
    'CtiComSpeed': (26287, 0),
    'CtiComParity': (26291, 0),
    'CtiComDataBits': (26292, 0),
    'CtiComStopBits': (26293, 0),
    'CtiTcpHost': (26294, 0),
    'CtiTcpPort': (26359, 0),
    'CtiOptions1': (26361, 0),
    'RecFilter1Mode': (26362, 0),
    'RecFilter1Mask': (26363, 256),
    'RecFilter2Mode': (28411, 0),
    'RecFilter2Mask': (28412, 256),
    'SqlHost': (30461, 0),
    'SqlPort': (30494, 0),
    'SqlUser': (30496, 0),
    'SqlPassword': (30529, 0),
    'Reserved30562': (30562, 0),
    'Reserved30595': (30595, 0),
    'CallerIdFromDatabase': (30598, 0),
    'CtiOptions2': (30599, 0),
    'CtiExtensionsDef': (30600, 0),
    'CtiTrunksDef': (30729, 0),
    'CtiDatabaseLink': (30858, 0),
    'DChannelTraceDir': (30859, 0),
    'CallingNumberDigits': (30988, 0),
    'DefaultCallingNumber': (30989, 0),
    'OutgoingNumberRule': (31006, 256),
    'DdiDigits': (33054, 0),
    'DefaultDdiNumber': (33055, 0),
    'IncomingNumberRule': (33072, 256),
    'ChannelVoipProtocol': (35120, 1),
    'ChannelVoipCtlMac': (35376, 6),
    'ChannelVoipCtlIp4': (36912, 4),
    'ChannelVoipCtlIp6': (37936, 16),
    'ChannelVoipCtlCheck': (42032, 1),
    'ChannelVoipCtlPort1': (42288, 2),
    'ChannelVoipCtlPort2': (42800, 2),
    'ChannelVoipCtlTransport': (43312, 1),
    'ChannelVoipAudioMac': (43568, 6),
    'ChannelVoipAudioIp4': (45104, 4),
    'ChannelVoipAudioIp6': (46128, 16),
    'ChannelVoipAudioCheck': (50224, 1),
    'ChannelVoipAudioTransport': (50480, 1),
    'ChannelVoipId': (50736, 17),
    'VoipModuleLcdMode': (55088, 1),
    'VoipModuleLanRx': (55096, 1),
    'VoipModuleLanTx': (55104, 1),
    'VoipSipLog': (55112, 0),
    'VoipRtpLog': (55241, 0),
    'VoipLanLog': (55370, 0),
    'ModuleIdentity': (123435, 33),
}


def cur(name, index=1):
    base, stride = CUR[name]
    return base + stride * (index - 1)


# ---- rows of the legacy tables ----------------------------------------------------------------
# ('b', old, width, new)           width bytes copied as they are
# ('s', old, oldcap, new, newcap)  a short string copied as text: length min(len, oldcap, newcap)
# Each table is a list of such rows, with absolute offsets.

def rows_37892():
    r = [('b', 0, 1, cur('Autostart'))]
    for c in range(1, 129):
        k = c - 1
        r += [
            ('s', 1 + 41 * k, 40, cur('ChannelType', c), 40),
            ('b', 5249 + k, 1, cur('ChannelControlMode', c)),
            ('b', 5377 + k, 1, cur('ChannelSilenceOff', c)),
            ('b', 5505 + k, 1, cur('ChannelTriggerLevel', c)),
            ('b', 5633 + k, 1, cur('ChannelHoldLevel', c)),
            ('b', 5761 + k, 1, cur('ChannelPabxPairing', c)),
            ('s', 5889 + 17 * k, 16, cur('ChannelNumber', c), 16),
            ('b', 8065 + k, 1, cur('ChannelMinCallTime', c)),
            ('b', 8193 + k, 1, cur('ChannelDelayTime', c)),
            ('b', 8321 + k, 1, cur('ChannelK5Line', c)),
            ('b', 8449 + k, 1, cur('ChannelIsdnVoipData', c)),
            ('b', 12929 + k, 1, cur('ChannelCompression', c)),
            ('b', 13057 + k, 1, cur('ChannelDynamicCompression', c)),
            ('b', 15999 + k, 1, cur('ChannelTransferTestTime', c)),
            ('s', 16127 + 9 * k, 8, cur('ChannelCtiLine', c), 8),
            ('b', 25824 + k, 1, cur('ChannelAnalogClip', c)),
            ('b', 25952 + k, 1, cur('ChannelDspFunctions', c)),
        ]
    for c in range(129, 257):
        k = c - 129
        r += [
            ('b', 8577 + k, 1, cur('ChannelControlMode', c)),
            ('b', 8705 + k, 1, cur('ChannelPabxPairing', c)),
            ('s', 8833 + 17 * k, 16, cur('ChannelNumber', c), 16),
            ('b', 11009 + k, 1, cur('ChannelK5Line', c)),
            ('s', 17279 + 9 * k, 8, cur('ChannelCtiLine', c), 8),
        ]
    for s in range(1, 5):
        r += [
            ('s', 18431 + 41 * (s - 1), 40, cur('ModulePort', s), 40),
            ('s', 27940 + 17 * (s - 1), 16, cur('ModuleIdentity', s), 32),
            ('b', 28144 + (s - 1), 1, cur('ModuleKind', s)),
        ]
    for n in range(1, 9):
        r.append(('s', 28008 + 17 * (n - 1), 16, cur('K5ATRecorderId', n), 16))
    folders = ['RecBufferDir', 'PlaybackDir', 'RecMainDir', 'ExportDir', 'PromptsDir',
               'ProgramsDir', 'ShareDir', 'InfoDir']
    for old, name in zip([13313, 13569, 13825, 14081, 14337, 14593, 14849, 15105], folders):
        r.append(('s', old, 255, cur(name), 255))
    r.append(('s', 15742, 255, cur('ArchiveDir'), 255))
    eight = ['ProcessPriority', 'MainThreadPriority', 'K6ThreadPriority', 'K5P7ThreadPriority',
             'W8ThreadPriority', 'K6Enabled', 'K5Enabled', 'W8Enabled']
    for k, name in enumerate(eight):
        r.append(('b', 15361 + k, 1, cur(name)))
    r.append(('b', 25727, 1, cur('P7Enabled')))
    for k in range(11):
        r.append(('b', 15369 + k, 1, 24175 + k))
    r += [
        ('b', 15486, 16, cur('MultiCardPortEnabled')),
        ('b', 15502, 240, cur('Reserved24202')),
        ('b', 15998, 1, cur('AutoArchive')),
        ('b', 25728, 96, cur('P7Module')),
        ('b', 27104, 2, cur('ReportInterval')),
        ('s', 27106, 255, cur('ReportFile'), 255),
        ('b', 27362, 1, cur('ReportEmailEnabled')),
        ('s', 27363, 127, cur('ReportSender'), 127),
        ('s', 27491, 63, cur('ReportSmtpHost'), 63),
        ('s', 27555, 63, cur('ReportSmtpUser'), 63),
        ('s', 27619, 63, cur('ReportSmtpPassword'), 63),
        ('b', 27683, 1, cur('ReportSmtpAuth')),
        ('s', 27684, 127, cur('ReportRecipient'), 127),
        ('s', 27812, 127, cur('ReportSubject'), 127),
        ('b', 28148, 1, cur('AlarmShowMessage')),
        ('s', 28149, 255, cur('AlarmLogFile'), 255),
        ('b', 28405, 1, cur('AlarmEmailEnabled')),
        ('s', 28406, 127, cur('AlarmSender'), 127),
        ('s', 28534, 63, cur('AlarmSmtpHost'), 63),
        ('s', 28598, 63, cur('AlarmSmtpUser'), 63),
        ('s', 28662, 63, cur('AlarmSmtpPassword'), 63),
        ('b', 28726, 1, cur('AlarmSmtpAuth')),
        ('s', 28727, 127, cur('AlarmRecipient'), 127),
        ('s', 28855, 127, cur('AlarmSubject'), 127),
    ]
    alarms = ['AlarmOnDiskFull', 'AlarmOnK6Link', 'AlarmOnK5Link', 'AlarmOnP7Link',
              'AlarmOnW8Error', 'AlarmOnPriSync', 'AlarmOnBriSync']
    for k, name in enumerate(alarms):
        r.append(('b', 28983 + k, 1, cur(name)))
    r += [
        ('b', 28990, 2, cur('AlarmNoRecordingMinutes')),
        ('b', 33369, 1, cur('AlarmOnTapiLink')),
        ('b', 33370, 1, cur('AlarmOnDatabaseLink')),
        ('s', 28992, 64, cur('CtiDriver'), 64),
        ('b', 29057, 1, cur('CtiComPort')),
        ('b', 29058, 4, cur('CtiComSpeed')),
        ('b', 29062, 1, cur('CtiComParity')),
        ('b', 29063, 1, cur('CtiComDataBits')),
        ('b', 29064, 1, cur('CtiComStopBits')),
        ('s', 29065, 64, cur('CtiTcpHost'), 64),
        ('b', 29130, 2, cur('CtiTcpPort')),
        ('b', 29132, 1, cur('CtiOptions1')),
        ('b', 29133, 1, cur('RecFilter1Mode')),
        ('b', 31182, 1, cur('RecFilter2Mode')),
        ('s', 33231, 32, cur('SqlHost'), 32),
        ('b', 33264, 2, cur('SqlPort')),
        ('s', 33266, 32, cur('SqlUser'), 32),
        ('s', 33299, 32, cur('SqlPassword'), 32),
        ('s', 33332, 32, cur('Reserved30562'), 32),
        ('b', 33365, 3, cur('Reserved30595')),
        ('b', 33368, 1, cur('CallerIdFromDatabase')),
        ('b', 33371, 1, cur('CtiOptions2')),
        ('s', 33372, 128, cur('CtiExtensionsDef'), 128),
        ('s', 33501, 128, cur('CtiTrunksDef'), 128),
        ('b', 33630, 1, cur('CtiDatabaseLink')),
        ('s', 33631, 128, cur('DChannelTraceDir'), 128),
        ('b', 33760, 1, cur('CallingNumberDigits')),
        ('s', 33761, 16, cur('DefaultCallingNumber'), 16),
        ('b', 35826, 1, cur('DdiDigits')),
        ('s', 35827, 16, cur('DefaultDdiNumber'), 16),
    ]
    for i in range(1, 9):
        r += [
            ('s', 29134 + 256 * (i - 1), 255, cur('RecFilter1Mask', i), 255),
            ('s', 31183 + 256 * (i - 1), 255, cur('RecFilter2Mask', i), 255),
            ('s', 33778 + 256 * (i - 1), 255, cur('OutgoingNumberRule', i), 255),
            ('s', 35844 + 256 * (i - 1), 255, cur('IncomingNumberRule', i), 255),
        ]
    return r


def rows_9700():
    r = [('b', 0, 1, cur('Autostart'))]
    for c in range(1, 33):
        k = c - 1
        r += [
            ('s', 1 + 41 * k, 40, cur('ChannelType', c), 40),
            ('b', 1313 + k, 1, cur('ChannelControlMode', c)),
            ('b', 1345 + k, 1, cur('ChannelSilenceOff', c)),
            ('b', 1377 + k, 1, cur('ChannelTriggerLevel', c)),
            ('b', 1409 + k, 1, cur('ChannelHoldLevel', c)),
            ('b', 1441 + k, 1, cur('ChannelPabxPairing', c)),
            ('s', 1473 + 17 * k, 16, cur('ChannelNumber', c), 16),
            ('b', 2017 + k, 1, cur('ChannelMinCallTime', c)),
            ('b', 2049 + k, 1, cur('ChannelDelayTime', c)),
            ('b', 2081 + k, 1, cur('ChannelK5Line', c)),
            ('b', 2113 + k, 1, cur('ChannelIsdnVoipData', c)),
            ('b', 3233 + k, 1, cur('ChannelCompression', c)),
            ('b', 3265 + k, 1, cur('ChannelDynamicCompression', c)),
            ('b', 6015 + k, 1, cur('ChannelTransferTestTime', c)),
            ('s', 6047 + 9 * k, 8, cur('ChannelCtiLine', c), 8),
            ('b', 8544 + k, 1, cur('ChannelAnalogClip', c)),
        ]
    folders = ['RecBufferDir', 'PlaybackDir', 'RecMainDir', 'ExportDir', 'PromptsDir',
               'ProgramsDir', 'ShareDir', 'InfoDir']
    for old, name in zip([3329, 3585, 3841, 4097, 4353, 4609, 4865, 5121], folders):
        r.append(('s', old, 255, cur(name), 255))
    for k in range(8):
        r.append(('b', 5377 + k, 1, 24166 + k))
    r += [
        ('b', 5385, 1, cur('DeleteExpiredCalls')),
        ('b', 5386, 1, cur('DeleteExpiredRecordings')),
        ('b', 5387, 1, cur('JoinedCallsEnabled')),
        ('b', 5388, 1, cur('BillingDelayTime')),
        ('export', 5389, 1, cur('AutoExportMode')),
        ('b', 5390, 1, cur('AutoDeleteRegistrations')),
        ('b', 5391, 1, cur('DeleteRegistrationsAge')),
        ('b', 5392, 1, cur('DeleteWhenBufferFull')),
        ('s', 5461, 40, cur('ModulePort', 1), 40),
        ('b', 5502, 240, cur('Reserved24202')),
        ('s', 5758, 255, cur('ArchiveDir'), 255),
        ('b', 6014, 1, cur('AutoArchive')),
        ('b', 8447, 1, cur('P7Enabled')),
        ('b', 8448, 96, cur('P7Module')),
        ('b', 8864, 2, cur('ReportInterval')),
        ('s', 8866, 255, cur('ReportFile'), 255),
        ('b', 9122, 1, cur('ReportEmailEnabled')),
        ('s', 9123, 127, cur('ReportSender'), 127),
        ('s', 9251, 63, cur('ReportSmtpHost'), 63),
        ('s', 9315, 63, cur('ReportSmtpUser'), 63),
        ('s', 9379, 63, cur('ReportSmtpPassword'), 63),
        ('b', 9443, 1, cur('ReportSmtpAuth')),
        ('s', 9444, 127, cur('ReportRecipient'), 127),
        ('s', 9572, 127, cur('ReportSubject'), 127),
    ]
    return r


def identity_rows():
    return [('s', 21070 + 17 * (s - 1), 16, cur('ModuleIdentity', s), 32) for s in range(1, 9)]


def rows_47819():
    r = [('b', 0, 35120, 0)] + identity_rows()
    for c in range(1, 257):
        k = c - 1
        r += [
            ('b', 35120 + k, 1, cur('ChannelVoipProtocol', c)),
            ('b', 35376 + 6 * k, 6, cur('ChannelVoipCtlMac', c)),
            ('b', 35376 + 6 * k, 6, cur('ChannelVoipAudioMac', c)),
            ('b', 36912 + 4 * k, 4, cur('ChannelVoipCtlIp4', c)),
            ('b', 36912 + 4 * k, 4, cur('ChannelVoipAudioIp4', c)),
            ('b', 37936 + 16 * k, 16, cur('ChannelVoipCtlIp6', c)),
            ('b', 37936 + 16 * k, 16, cur('ChannelVoipAudioIp6', c)),
            ('b', 42032 + k, 1, cur('ChannelVoipCtlCheck', c)),
            ('b', 42032 + k, 1, cur('ChannelVoipAudioCheck', c)),
            ('b', 42288 + 2 * k, 2, cur('ChannelVoipCtlPort1', c)),
            ('b', 42288 + 2 * k, 2, cur('ChannelVoipCtlPort2', c)),
            ('b', 42800 + k, 1, cur('ChannelVoipCtlTransport', c)),
            ('b', 42800 + k, 1, cur('ChannelVoipAudioTransport', c)),
            ('s', 43056 + 17 * k, 16, cur('ChannelVoipId', c), 16),
        ]
    for s in range(1, 9):
        r += [
            ('b', 47408 + s - 1, 1, cur('VoipModuleLcdMode', s)),
            ('b', 47416 + s - 1, 1, cur('VoipModuleLanRx', s)),
            ('b', 47424 + s - 1, 1, cur('VoipModuleLanTx', s)),
        ]
    r += [
        ('s', 47432, 128, cur('VoipSipLog'), 128),
        ('s', 47561, 128, cur('VoipRtpLog'), 128),
        ('s', 47690, 128, cur('VoipLanLog'), 128),
    ]
    return r


LAYOUTS = {
    '123699': (123699, lambda: [('b', 0, 123699, 0)]),
    '123435': (123435, lambda: [('b', 0, 123435, 0)] + identity_rows()),
    '35120': (35120, lambda: [('b', 0, 35120, 0)] + identity_rows()),
    '47819': (47819, rows_47819),
    '37892': (37892, rows_37892),
    '9700': (9700, rows_9700),
}


def convert(old, rows, layout):
    new = bytearray(CUR_SIZE)
    for row in rows:
        if row[0] == 'b':
            _, o, w, n = row
            new[n:n + w] = old[o:o + w]
        elif row[0] == 'export':
            _, o, _, n = row
            new[n] = 1 if old[o] else 0
        else:
            _, o, oldcap, n, newcap = row
            ln = min(old[o], oldcap, newcap)
            new[n] = ln
            new[n + 1:n + 1 + ln] = old[o + 1:o + 1 + ln]
    if layout == '37892':
        for c in range(129, 257):
            text = ('Virtual %d' % c).encode('cp1250')
            n = cur('ChannelType', c)
            new[n] = len(text)
            new[n + 1:n + 1 + len(text)] = text
        for s in range(5, 9):
            new[cur('ModuleKind', s)] = 32
    return new


def patch(img, spec):
    where, value = spec.split('=', 1)
    off, kind = where.split(':')
    off = int(off)
    if kind == 'B':
        img[off] = int(value)
    elif kind == 'H':
        struct.pack_into('<H', img, off, int(value))
    elif kind == 'x':
        raw = bytes.fromhex(value)
        img[off:off + len(raw)] = raw
    elif kind.startswith('s'):
        raw = value.encode('cp1250')
        assert len(raw) <= int(kind[1:])
        img[off] = len(raw)
        img[off + 1:off + 1 + len(raw)] = raw
    else:
        raise SystemExit('unknown kind ' + kind)


def write_net(path, specs):
    img = bytearray(b'\x5a' * 21318)
    for spec in specs:
        name, value = spec.split('=', 1)
        if name == 'enabled':
            img[3] = int(value)
            continue
        if name == 'port':
            struct.pack_into('<H', img, 4, int(value))
            continue
        field = name.rstrip('0123456789')
        u = int(name[len(field):])
        assert 1 <= u <= 16
        base = 6 + 1060 * (u - 1)
        if field in ('name', 'password'):
            raw = value.encode('cp1250')
            o = base if field == 'name' else base + 17
            img[o] = len(raw)
            img[o + 1:o + 1 + len(raw)] = raw
        elif field == 'range':
            raw = value.encode('cp1250') + b'\0'
            img[base + 34:base + 34 + len(raw)] = raw
        elif field == 'voice':
            img[base + 1059] = int(value)
        else:
            raise SystemExit('unknown field ' + name)
    with open(path, 'wb') as f:
        f.write(img)


def model(layout, seed, legacy_path, expected_path, patches):
    size, table = LAYOUTS[layout]
    rows = table()
    gen = random.Random(int(seed))
    img = bytearray(gen.randbytes(size))
    for row in rows:
        if row[0] == 's':
            img[row[1]] = gen.randint(0, min(255, row[2] + 3))
    for spec in patches:
        patch(img, spec)
    with open(legacy_path, 'wb') as f:
        f.write(img)
    with open(expected_path, 'wb') as f:
        f.write(convert(img, rows, layout))


# Several jobs in one run, separated by "--": the interpreter starts once.
job = []
for arg in sys.argv[1:] + ['--']:
    if arg != '--':
        job.append(arg)
        continue
    if job[0] == 'net':
        write_net(job[1], job[2:])
    else:
        model(job[0], job[1], job[2], job[3], job[4:])
    job = []
