# Independent writer of the settings records, for the tests: builds a record from the published
# offset tables with Python's struct module and writes it as a plain file.
#
#   write_settings_records.py RECORD PATH NAME[INDEX]...=VALUE ...
#
# RECORD is one of recording, netusers, billing, profiles. Every byte not named is 0x5A, so a
# reader that depends on zero bytes past a text, or that ignores a length byte, shows up.
# VALUE is a decimal number, a text (stored in Windows-1250), a hex string for address bytes or a
# floating-point number for date-times.
import re
import struct
import sys

# name: (base of the first element, strides of the indexes, first index of each, kind)
# kinds: B byte, H 16-bit, I 32-bit, d double, sN short string of capacity N,
#        xN N raw bytes, z zero-ended text of up to 1023 characters in a 1025-byte field
def t(base, stride, first, kind):
    return (base, [stride], [first], kind)


REC_FIELDS = {
    'Autostart': (5, [], [], 'B'),
    'ChannelType': t(6, 41, 1, 's40'),
    'ChannelControlMode': t(10502, 1, 1, 'B'),
    'ChannelSilenceOff': t(10758, 1, 1, 'B'),
    'ChannelTriggerLevel': t(11014, 1, 1, 'B'),
    'ChannelHoldLevel': t(11270, 1, 1, 'B'),
    'ChannelPabxPairing': t(11526, 1, 1, 'B'),
    'ChannelNumber': t(11782, 17, 1, 's16'),
    'ChannelMinCallTime': t(16134, 1, 1, 'B'),
    'ChannelDelayTime': t(16390, 1, 1, 'B'),
    'ChannelK5Line': t(16646, 1, 1, 'B'),
    'ChannelIsdnVoipData': t(16902, 1, 1, 'B'),
    'ChannelCompression': t(17158, 1, 1, 'B'),
    'ChannelDynamicCompression': t(17414, 1, 1, 'B'),
    'ChannelTransferTestTime': t(17670, 1, 1, 'B'),
    'ChannelCtiLine': t(17926, 9, 1, 's8'),
    'ChannelAnalogClip': t(20230, 1, 1, 'B'),
    'ChannelDspFunctions': t(20486, 1, 1, 'B'),
    'ModulePort': t(20742, 41, 1, 's40'),
    'K5ATRecorderId': t(21206, 17, 1, 's16'),
    'ModuleKind': t(21342, 1, 1, 'B'),
    'RecBufferDir': (21350, [], [], 's255'),
    'PlaybackDir': (21606, [], [], 's255'),
    'RecMainDir': (21862, [], [], 's255'),
    'RecSpare1Dir': (22118, [], [], 's255'),
    'RecSpare2Dir': (22374, [], [], 's255'),
    'ExportDir': (22630, [], [], 's255'),
    'PromptsDir': (22886, [], [], 's255'),
    'ProgramsDir': (23142, [], [], 's255'),
    'ShareDir': (23398, [], [], 's255'),
    'InfoDir': (23654, [], [], 's255'),
    'ArchiveDir': (23910, [], [], 's255'),
    'ProcessPriority': (24166, [], [], 'B'),
    'MainThreadPriority': (24167, [], [], 'B'),
    'K6ThreadPriority': (24168, [], [], 'B'),
    'K5P7ThreadPriority': (24169, [], [], 'B'),
    'W8ThreadPriority': (24170, [], [], 'B'),
    'K6Enabled': (24171, [], [], 'B'),
    'K5Enabled': (24172, [], [], 'B'),
    'W8Enabled': (24173, [], [], 'B'),
    'P7Enabled': (24174, [], [], 'B'),
    'DeleteExpiredCalls': (24175, [], [], 'B'),
    'DeleteExpiredRecordings': (24176, [], [], 'B'),
    'JoinedCallsEnabled': (24177, [], [], 'B'),
    'BillingDelayTime': (24178, [], [], 'B'),
    'AutoExportMode': (24179, [], [], 'B'),
    'AutoDeleteRegistrations': (24180, [], [], 'B'),
    'DeleteRegistrationsAge': (24181, [], [], 'B'),
    'DeleteWhenBufferFull': (24182, [], [], 'B'),
    'RemoteAssistAllowed': (24183, [], [], 'B'),
    'ConsoleWizard': (24184, [], [], 'B'),
    'StartupLevel': (24185, [], [], 'B'),
    'MultiCardPortEnabled': t(24186, 1, 0, 'B'),
    'AutoArchive': (24442, [], [], 'B'),
    'P7ModuleActive': t(24443, 6, 1, 'B'),
    'P7ModuleId': t(24444, 6, 1, 'H'),
    'P7ModuleFirstChannel': t(24446, 6, 1, 'B'),
    'P7ModulePortCount': t(24447, 6, 1, 'B'),
    'P7ModuleStatus': t(24448, 6, 1, 'B'),
    'ReportInterval': (24539, [], [], 'H'),
    'ReportFile': (24541, [], [], 's255'),
    'ReportEmailEnabled': (24797, [], [], 'B'),
    'ReportSender': (24798, [], [], 's127'),
    'ReportSmtpHost': (24926, [], [], 's63'),
    'ReportSmtpUser': (24990, [], [], 's63'),
    'ReportSmtpPassword': (25054, [], [], 's63'),
    'ReportSmtpAuth': (25118, [], [], 'B'),
    'ReportRecipient': (25119, [], [], 's127'),
    'ReportSubject': (25247, [], [], 's127'),
    'AlarmShowMessage': (25375, [], [], 'B'),
    'AlarmLogFile': (25376, [], [], 's255'),
    'AlarmEmailEnabled': (25632, [], [], 'B'),
    'AlarmSender': (25633, [], [], 's127'),
    'AlarmSmtpHost': (25761, [], [], 's63'),
    'AlarmSmtpUser': (25825, [], [], 's63'),
    'AlarmSmtpPassword': (25889, [], [], 's63'),
    'AlarmSmtpAuth': (25953, [], [], 'B'),
    'AlarmRecipient': (25954, [], [], 's127'),
    'AlarmSubject': (26082, [], [], 's127'),
    'AlarmOnDiskFull': (26210, [], [], 'B'),
    'AlarmOnK6Link': (26211, [], [], 'B'),
    'AlarmOnK5Link': (26212, [], [], 'B'),
    'AlarmOnP7Link': (26213, [], [], 'B'),
    'AlarmOnW8Error': (26214, [], [], 'B'),
    'AlarmOnPriSync': (26215, [], [], 'B'),
    'AlarmOnBriSync': (26216, [], [], 'B'),
    'AlarmNoRecordingMinutes': (26217, [], [], 'H'),
    'AlarmOnTapiLink': (26219, [], [], 'B'),
    'AlarmOnDatabaseLink': (26220, [], [], 'B'),
    'CtiDriver': (26221, [], [], 's64'),
    'CtiComPort': (26286, [], [], 'B'),
    'CtiComSpeed': (26287, [], [], 'I'),
    'CtiComParity': (26291, [], [], 'B'),
    'CtiComDataBits': (26292, [], [], 'B'),
    'CtiComStopBits': (26293, [], [], 'B'),
    'CtiTcpHost': (26294, [], [], 's64'),
    'CtiTcpPort': (26359, [], [], 'H'),
    'CtiOptions1': (26361, [], [], 'B'),
    'RecFilter1Mode': (26362, [], [], 'B'),
    'RecFilter1Mask': t(26363, 256, 1, 's255'),
    'RecFilter2Mode': (28411, [], [], 'B'),
    'RecFilter2Mask': t(28412, 256, 1, 's255'),
    'SqlHost': (30461, [], [], 's32'),
    'SqlPort': (30494, [], [], 'H'),
    'SqlUser': (30496, [], [], 's32'),
    'SqlPassword': (30529, [], [], 's32'),
    'CallerIdFromDatabase': (30598, [], [], 'B'),
    'CtiOptions2': (30599, [], [], 'B'),
    'CtiExtensionsDef': (30600, [], [], 's128'),
    'CtiTrunksDef': (30729, [], [], 's128'),
    'CtiDatabaseLink': (30858, [], [], 'B'),
    'DChannelTraceDir': (30859, [], [], 's128'),
    'CallingNumberDigits': (30988, [], [], 'B'),
    'DefaultCallingNumber': (30989, [], [], 's16'),
    'OutgoingNumberRule': t(31006, 256, 1, 's255'),
    'DdiDigits': (33054, [], [], 'B'),
    'DefaultDdiNumber': (33055, [], [], 's16'),
    'IncomingNumberRule': t(33072, 256, 1, 's255'),
    'ChannelVoipProtocol': t(35120, 1, 1, 'B'),
    'ChannelVoipCtlMac': t(35376, 6, 1, 'x6'),
    'ChannelVoipCtlIp4': t(36912, 4, 1, 'x4'),
    'ChannelVoipCtlIp6': t(37936, 16, 1, 'x16'),
    'ChannelVoipCtlCheck': t(42032, 1, 1, 'B'),
    'ChannelVoipCtlPort1': t(42288, 2, 1, 'H'),
    'ChannelVoipCtlPort2': t(42800, 2, 1, 'H'),
    'ChannelVoipCtlTransport': t(43312, 1, 1, 'B'),
    'ChannelVoipAudioMac': t(43568, 6, 1, 'x6'),
    'ChannelVoipAudioIp4': t(45104, 4, 1, 'x4'),
    'ChannelVoipAudioIp6': t(46128, 16, 1, 'x16'),
    'ChannelVoipAudioCheck': t(50224, 1, 1, 'B'),
    'ChannelVoipAudioTransport': t(50480, 1, 1, 'B'),
    'ChannelVoipId': t(50736, 17, 1, 's16'),
    'VoipModuleLcdMode': t(55088, 1, 1, 'B'),
    'VoipModuleLanRx': t(55096, 1, 1, 'B'),
    'VoipModuleLanTx': t(55104, 1, 1, 'B'),
    'VoipSipLog': (55112, [], [], 's128'),
    'VoipRtpLog': (55241, [], [], 's128'),
    'VoipLanLog': (55370, [], [], 's128'),
    # the module configuration record: slot n at 55499 + 8492 (n - 1)
    'ModuleConfigRoSubProt': (55499, [8492, 1], [1, 0], 'B'),
    'ModuleConfigChCardTyp': (55499 + 32, [8492, 1], [1, 0], 'B'),
    'ModuleConfigTotalChan': t(55499 + 42, 8492, 1, 'B'),
    'ModuleConfigGranul': t(55499 + 43, 8492, 1, 'B'),
    'ModuleConfigChanType': (55499 + 44, [8492, 33], [1, 1], 's32'),
    'ModuleIdentity': t(123435, 33, 1, 's32'),
    'VoipModuleNetMac': t(123699, 6, 1, 'x6'),
    'VoipModuleNetMode': t(123747, 1, 1, 'B'),
    'VoipModuleNet4IP': t(123755, 4, 1, 'x4'),
    'VoipModuleNet4Mask': t(123787, 4, 1, 'x4'),
    'VoipModuleNet4Gate': t(123819, 4, 1, 'x4'),
    'VoipModuleNet4Dns1': t(123851, 4, 1, 'x4'),
    'VoipModuleNet4Dns2': t(123883, 4, 1, 'x4'),
    'VoipModuleNetOption1': t(123915, 1, 1, 'B'),
    'VoipModuleNetOption2': t(123923, 1, 1, 'B'),
    'VoipModuleNetOption3': t(123931, 1, 1, 'B'),
    'VoipModuleNet6IP': t(123939, 16, 1, 'x16'),
    'VoipModuleNet6Suffix': t(124067, 16, 1, 'x16'),
    'VoipModuleNet6Gate': t(124195, 16, 1, 'x16'),
    'VoipModuleNet6Dns1': t(124323, 16, 1, 'x16'),
    'VoipModuleNet6Dns2': t(124451, 16, 1, 'x16'),
    'VoipModuleNetPort': t(124579, 2, 1, 'H'),
    'ChannelVoipCtlVlan': t(124595, 2, 1, 'H'),
    'ChannelVoipAudioVlan': t(125107, 2, 1, 'H'),
}

NET_FIELDS = {
    'NetServerEnabled': (5, [], [], 'B'),
    'NetServerPort': (6, [], [], 'H'),
    'NetUserName': t(8, 1060, 1, 's16'),
    'NetUserPassword': t(8 + 17, 1060, 1, 's16'),
    'NetUserRange': t(8 + 34, 1060, 1, 'z'),
    'NetUserVoice': t(8 + 1059, 1060, 1, 'B'),
}

BILLING_FIELDS = {
    'RecorderProfile': t(0, 1, 1, 'B'),
    'RecorderLocation': t(8, 9, 1, 's8'),
}


def plan(offset, kind):
    # profile P at 11922 P, plan entry E at 745 E
    return (offset, [11922, 745], [0, 0], kind)


PROFILE_FIELDS = {
    'ProfilePlanName': plan(0, 's64'),
    'ProfilePrefixTable': plan(65, 's64'),
    'ProfileTariffTable': plan(130, 's64'),
    'ProfileHolidayTable': plan(195, 's64'),
    'ProfileClipTable': plan(260, 's64'),
    'ProfileLocalPrefix': plan(325, 's6'),
    'ProfileCutLocalPrefix': plan(332, 'B'),
    'ProfileLocalInsertDigits': plan(333, 's6'),
    'ProfileOtherInsertDigits': plan(340, 's6'),
    'ProfilePlanChangeDate1': plan(347, 'd'),
    'ProfileNextPlan1': plan(355, 'B'),
    'ProfilePlanChangeDate2': plan(356, 'd'),
    'ProfileNextPlan2': plan(364, 'B'),
    'ProfileClipInsertDigits': plan(365, 's6'),
    # correction K (1-8) at 355 + 17 K and 491 + 17 K
    'ProfilePrefixCorrectionFrom': (355 + 17, [11922, 745, 17], [0, 0, 1], 's16'),
    'ProfilePrefixCorrectionTo': (491 + 17, [11922, 745, 17], [0, 0, 1], 's16'),
    'ProfileOperatorName': plan(644, 's64'),
    'ProfileOperatorPlan': plan(709, 'B'),
    'ProfileOperatorBillingMode': plan(710, 'B'),
    'ProfileOutgoingPrefix': plan(711, 's6'),
    'ProfileCutOutgoingPrefix': plan(718, 'B'),
    'ProfileOperatorPrefix': plan(719, 's16'),
    'ProfileCutOperatorPrefix': plan(736, 'B'),
    'ProfileTransferCallMode': (11920, [11922], [0], 'B'),
    'ProfileLocalCallMode': (11921, [11922], [0], 'B'),
}

RECORDS = {
    'recording': (125619, REC_FIELDS),
    'netusers': (33928, NET_FIELDS),
    'billing': (80, BILLING_FIELDS),
    'profiles': (107298, PROFILE_FIELDS),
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
