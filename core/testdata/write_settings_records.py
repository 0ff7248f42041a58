# Independent writer of the settings records, for the tests: builds a record with Python's struct
# module and writes it as a plain file. The fields come from the records' field lists
# (tests/support/record_fields.py), checked first against the published offsets kept below.
#
#   write_settings_records.py RECORD PATH NAME[INDEX]...=VALUE ...
#
# RECORD is one of recording, netusers, billing, profiles. Every byte not named is 0x5A, so a
# reader that depends on zero bytes past a text, or that ignores a length byte, shows up.
# VALUE is a decimal number, a text (stored in Windows-1250), a hex string for address bytes or a
# floating-point number for date-times.
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'support'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import record_fields  # noqa: E402

# A field: (base of the first element, strides of the indexes, first index of each, kind).
# Kinds: B byte, H 16-bit, I 32-bit, d double, sN short string of capacity N, xN N raw bytes,
#        z zero-ended text of up to 1023 characters in a 1025-byte field.


# The recording settings (Nagrywanie.K5P) as the format gives them: the offset of every field and
# of the fields of the nested records. The field list of the product's description is loaded and
# checked against them; kinds, strides and first indexes are then taken from the list.
REC_SIZE = 125619
REC_OFFSETS = {
    'HeaderId': 0, 'HeaderSize': 1, 'Autostart': 5, 'ChannelType': 6, 'ChannelControlMode': 10502,
    'ChannelSilenceOff': 10758, 'ChannelTriggerLevel': 11014, 'ChannelHoldLevel': 11270,
    'ChannelPabxPairing': 11526, 'ChannelNumber': 11782, 'ChannelMinCallTime': 16134,
    'ChannelDelayTime': 16390, 'ChannelK5Line': 16646, 'ChannelIsdnVoipData': 16902,
    'ChannelCompression': 17158, 'ChannelDynamicCompression': 17414,
    'ChannelTransferTestTime': 17670, 'ChannelCtiLine': 17926, 'ChannelAnalogClip': 20230,
    'ChannelDspFunctions': 20486, 'ModulePort': 20742, 'FormerModuleIdentity': 21070,
    'K5ATRecorderId': 21206, 'ModuleKind': 21342, 'RecBufferDir': 21350, 'PlaybackDir': 21606,
    'RecMainDir': 21862, 'RecSpare1Dir': 22118, 'RecSpare2Dir': 22374, 'ExportDir': 22630,
    'PromptsDir': 22886, 'ProgramsDir': 23142, 'ShareDir': 23398, 'InfoDir': 23654,
    'ArchiveDir': 23910, 'ProcessPriority': 24166, 'MainThreadPriority': 24167,
    'K6ThreadPriority': 24168, 'K5P7ThreadPriority': 24169, 'W8ThreadPriority': 24170,
    'K6Enabled': 24171, 'K5Enabled': 24172, 'W8Enabled': 24173, 'P7Enabled': 24174,
    'DeleteExpiredCalls': 24175, 'DeleteExpiredRecordings': 24176, 'JoinedCallsEnabled': 24177,
    'BillingDelayTime': 24178, 'AutoExportMode': 24179, 'AutoDeleteRegistrations': 24180,
    'DeleteRegistrationsAge': 24181, 'DeleteWhenBufferFull': 24182, 'RemoteAssistAllowed': 24183,
    'ConsoleWizard': 24184, 'StartupLevel': 24185, 'MultiCardPortEnabled': 24186,
    'Reserved24202': 24202, 'AutoArchive': 24442, 'P7Module': 24443, 'ReportInterval': 24539,
    'ReportFile': 24541, 'ReportEmailEnabled': 24797, 'ReportSender': 24798,
    'ReportSmtpHost': 24926, 'ReportSmtpUser': 24990, 'ReportSmtpPassword': 25054,
    'ReportSmtpAuth': 25118, 'ReportRecipient': 25119, 'ReportSubject': 25247,
    'AlarmShowMessage': 25375, 'AlarmLogFile': 25376, 'AlarmEmailEnabled': 25632,
    'AlarmSender': 25633, 'AlarmSmtpHost': 25761, 'AlarmSmtpUser': 25825,
    'AlarmSmtpPassword': 25889, 'AlarmSmtpAuth': 25953, 'AlarmRecipient': 25954,
    'AlarmSubject': 26082, 'AlarmOnDiskFull': 26210, 'AlarmOnK6Link': 26211,
    'AlarmOnK5Link': 26212, 'AlarmOnP7Link': 26213, 'AlarmOnW8Error': 26214,
    'AlarmOnPriSync': 26215, 'AlarmOnBriSync': 26216, 'AlarmNoRecordingMinutes': 26217,
    'AlarmOnTapiLink': 26219, 'AlarmOnDatabaseLink': 26220, 'CtiDriver': 26221,
    'CtiComPort': 26286, 'CtiComSpeed': 26287, 'CtiComParity': 26291, 'CtiComDataBits': 26292,
    'CtiComStopBits': 26293, 'CtiTcpHost': 26294, 'CtiTcpPort': 26359, 'CtiOptions1': 26361,
    'RecFilter1Mode': 26362, 'RecFilter1Mask': 26363, 'RecFilter2Mode': 28411,
    'RecFilter2Mask': 28412, 'Reserved30460': 30460, 'SqlHost': 30461, 'SqlPort': 30494,
    'SqlUser': 30496, 'SqlPassword': 30529, 'Reserved30562': 30562, 'Reserved30595': 30595,
    'CallerIdFromDatabase': 30598, 'CtiOptions2': 30599, 'CtiExtensionsDef': 30600,
    'CtiTrunksDef': 30729, 'CtiDatabaseLink': 30858, 'DChannelTraceDir': 30859,
    'CallingNumberDigits': 30988, 'DefaultCallingNumber': 30989, 'OutgoingNumberRule': 31006,
    'DdiDigits': 33054, 'DefaultDdiNumber': 33055, 'IncomingNumberRule': 33072,
    'ChannelVoipProtocol': 35120, 'ChannelVoipCtlMac': 35376, 'ChannelVoipCtlIp4': 36912,
    'ChannelVoipCtlIp6': 37936, 'ChannelVoipCtlCheck': 42032, 'ChannelVoipCtlPort1': 42288,
    'ChannelVoipCtlPort2': 42800, 'ChannelVoipCtlTransport': 43312, 'ChannelVoipAudioMac': 43568,
    'ChannelVoipAudioIp4': 45104, 'ChannelVoipAudioIp6': 46128, 'ChannelVoipAudioCheck': 50224,
    'ChannelVoipAudioTransport': 50480, 'ChannelVoipId': 50736, 'VoipModuleLcdMode': 55088,
    'VoipModuleLanRx': 55096, 'VoipModuleLanTx': 55104, 'VoipSipLog': 55112, 'VoipRtpLog': 55241,
    'VoipLanLog': 55370, 'ModuleConfig': 55499, 'ModuleIdentity': 123435,
    'VoipModuleNetMac': 123699, 'VoipModuleNetMode': 123747, 'VoipModuleNet4IP': 123755,
    'VoipModuleNet4Mask': 123787, 'VoipModuleNet4Gate': 123819, 'VoipModuleNet4Dns1': 123851,
    'VoipModuleNet4Dns2': 123883, 'VoipModuleNetOption1': 123915, 'VoipModuleNetOption2': 123923,
    'VoipModuleNetOption3': 123931, 'VoipModuleNet6IP': 123939, 'VoipModuleNet6Suffix': 124067,
    'VoipModuleNet6Gate': 124195, 'VoipModuleNet6Dns1': 124323, 'VoipModuleNet6Dns2': 124451,
    'VoipModuleNetPort': 124579, 'ChannelVoipCtlVlan': 124595, 'ChannelVoipAudioVlan': 125107,
}
P7_SLOT_OFFSETS = {'Active': 0, 'Id': 1, 'FirstChannel': 3, 'PortCount': 4, 'Status': 5}
INST_CONF_OFFSETS = {'roSubProt': 0, 'ouSubProt': 8, 'chCardStr': 16, 'chCardCnt': 24,
                     'chCardTyp': 32, 'chVoIPStr': 40, 'chVoIPCnt': 41, 'TotalChan': 42,
                     'Granul': 43, 'ChanType': 44}


def kind_of(layouts, field):
    """The writer's kind of a field's element, from its type."""
    m = re.fullmatch(r'ShortString<(\d+)>', field.type)
    if m:
        return 's' + m.group(1)
    if field.form in ('ADDR', 'BYTES'):
        return 'x%d' % field.dims[-1]
    return {'std::uint8_t': 'B', 'std::uint16_t': 'H', 'std::uint32_t': 'I', 'TDateTime': 'd'}[field.type]


def fields_from_list(layouts):
    """Accessor name: (base, strides, first indexes, kind), from the loaded field list."""
    out = {}
    for acc, (field, base, stride, first) in layouts.accessors().items():
        if field.index == 'ONE':
            out[acc] = (base, [], [], kind_of(layouts, field))
        else:
            out[acc] = (base, [stride], [first], kind_of(layouts, field))
    return out


def recording_fields():
    layouts = record_fields.Layouts('core/URecordingSettings.h')
    layouts.check('TRecordingSettings', REC_OFFSETS, REC_SIZE)
    layouts.check('TP7ModuleSlot', P7_SLOT_OFFSETS, 6)
    layouts.check('TInstConf', INST_CONF_OFFSETS, 8492)
    fields = fields_from_list(layouts)
    # the module configuration record of slot n, field by field
    at = layouts.offset_of('TRecordingSettings', 'ModuleConfig')
    conf = layouts.size_of('TInstConf')
    inst = layouts.fields('TInstConf')
    fields['ModuleConfigRoSubProt'] = (at + inst['roSubProt'].offset, [conf, 1], [1, 0], 'B')
    fields['ModuleConfigChCardTyp'] = (at + inst['chCardTyp'].offset, [conf, 1], [1, 0], 'B')
    fields['ModuleConfigTotalChan'] = (at + inst['TotalChan'].offset, [conf], [1], 'B')
    fields['ModuleConfigGranul'] = (at + inst['Granul'].offset, [conf], [1], 'B')
    fields['ModuleConfigChanType'] = (at + inst['ChanType'].offset, [conf, inst['ChanType'].element],
                                      [1, 1], 's32')
    return fields


REC_FIELDS = recording_fields()

# The other three records as the format gives them: offsets and sizes checked against the loaded
# field list, kinds and strides then taken from it.
NET_SIZE = 33928
NET_OFFSETS = {'Reserved': 0, 'ServerEnabled': 5, 'ServerPort': 6, 'Users': 8}
NET_USER_OFFSETS = {'Name': 0, 'Password': 17, 'Range': 34, 'Voice': 1059}
BILLING_SIZE = 80
BILLING_OFFSETS = {'Profile': 0, 'Location': 8}
PROFILES_SIZE = 107298
PLAN_OFFSETS = {
    'PlanName': 0, 'PrefixTable': 65, 'TariffTable': 130, 'HolidayTable': 195, 'ClipTable': 260,
    'LocalPrefix': 325, 'CutLocalPrefix': 332, 'LocalInsertDigits': 333, 'OtherInsertDigits': 340,
    'PlanChangeDate1': 347, 'NextPlan1': 355, 'PlanChangeDate2': 356, 'NextPlan2': 364,
    'ClipInsertDigits': 365, 'PrefixCorrectionFrom': 372, 'PrefixCorrectionTo': 508,
    'OperatorName': 644, 'OperatorPlan': 709, 'OperatorBillingMode': 710, 'OutgoingPrefix': 711,
    'CutOutgoingPrefix': 718, 'OperatorPrefix': 719, 'CutOperatorPrefix': 736,
    'LegacyOperatorPrefix': 737, 'LegacyOperatorSwitch': 744,
}
PROFILE_OFFSETS = {'Plans': 0, 'TransferCallMode': 11920, 'LocalCallMode': 11921}


def net_fields(layouts):
    layouts.check('TNetUsers', NET_OFFSETS, NET_SIZE)
    user = layouts.check('TNetUser', NET_USER_OFFSETS, 1060)
    fields = {k: v for k, v in fields_from_list(layouts).items() if k.startswith('Net')}
    base = layouts.base_of('TNetUser')
    fields['NetUserRange'] = (base + user['Range'].offset, [layouts.size_of('TNetUser')], [1], 'z')
    return fields


def billing_fields(layouts):
    layouts.check('TBillingSettings', BILLING_OFFSETS, BILLING_SIZE)
    return {k: v for k, v in fields_from_list(layouts).items() if k.startswith('Recorder')}


def profile_fields(layouts):
    """Profile P (0-8), plan entry E (0-15), correction K (1-8)."""
    layouts.check('TProfiles', {'Profile': 0}, PROFILES_SIZE)
    layouts.check('TBillingProfile', PROFILE_OFFSETS, 11922)
    plan = layouts.check('TPlanEntry', PLAN_OFFSETS, 745)
    profile = layouts.size_of('TBillingProfile')
    entry = layouts.size_of('TPlanEntry')
    base = layouts.base_of('TPlanEntry')
    fields = {}
    for f in plan.values():
        if f.form == 'NONE':
            continue
        if f.dims:
            fields[f.acc] = (base + f.offset, [profile, entry, f.element], [0, 0, 1],
                             kind_of(layouts, f))
        else:
            fields[f.acc] = (base + f.offset, [profile, entry], [0, 0], kind_of(layouts, f))
    for f in layouts.fields('TBillingProfile').values():
        if f.form != 'NONE':
            fields[f.acc] = (layouts.base_of('TBillingProfile') + f.offset, [profile], [0],
                             kind_of(layouts, f))
    return fields


NET_LAYOUTS = record_fields.Layouts('core/UNetUsers.h')
NET_FIELDS = net_fields(NET_LAYOUTS)
BILLING_FIELDS = billing_fields(NET_LAYOUTS)
PROFILE_FIELDS = profile_fields(NET_LAYOUTS)

RECORDS = {
    'recording': (REC_SIZE, REC_FIELDS),
    'netusers': (NET_SIZE, NET_FIELDS),
    'billing': (BILLING_SIZE, BILLING_FIELDS),
    'profiles': (PROFILES_SIZE, PROFILE_FIELDS),
}


def put(buf, off, kind, value):
    if kind in ('B', 'H', 'I'):
        struct.pack_into('<' + kind, buf, off, int(value))
    elif kind == 'd':
        struct.pack_into('<d', buf, off, float(value))
    elif kind[0] == 's':
        cap = int(kind[1:])
        raw = value.encode('cp1250')
        if len(raw) > cap:
            sys.exit('text longer than its field: ' + value)
        buf[off] = len(raw)
        buf[off + 1:off + 1 + len(raw)] = raw
    elif kind[0] == 'x':
        raw = bytes.fromhex(value)
        if len(raw) != int(kind[1:]):
            sys.exit('address of the wrong width: ' + value)
        buf[off:off + len(raw)] = raw
    elif kind == 'z':
        raw = value.encode('cp1250')[:1023]
        buf[off:off + len(raw) + 1] = raw + b'\0'
    else:
        sys.exit('unknown kind ' + kind)


def main():
    size, fields = RECORDS[sys.argv[1]]
    buf = bytearray(b'\x5a' * size)
    for arg in sys.argv[3:]:
        spec, value = arg.split('=', 1)
        m = re.fullmatch(r'(\w+)((?:\[\d+\])*)', spec)
        if not m or m.group(1) not in fields:
            sys.exit('unknown field ' + spec)
        base, strides, firsts, kind = fields[m.group(1)]
        idx = [int(i) for i in re.findall(r'\[(\d+)\]', m.group(2))]
        if len(idx) != len(strides):
            sys.exit('wrong number of indexes: ' + spec)
        off = base + sum((i - f) * s for i, f, s in zip(idx, firsts, strides))
        put(buf, off, kind, value)
    assert len(buf) == size
    with open(sys.argv[2], 'wb') as f:
        f.write(buf)


if __name__ == '__main__':
    main()
