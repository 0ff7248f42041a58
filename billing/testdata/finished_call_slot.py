# Independent reader of a finished-call queue entry (7,225 bytes): the entry's own fields and a
# selection of the call record, the finished-recording slot and the mail request inside it, each
# read at its absolute offset with Python's struct module.
#
#   finished_call_slot.py PATH   prints NAME=VALUE lines in offset order
import struct
import sys

SIZE = 7225
CALL = 9           # TRozRecEx, 512 bytes
RECORDING = 521    # TRecordingSlot, 3,628 bytes
MAIL = 4150        # TMailRequest, 3,075 bytes

# name: (absolute offset, kind); kinds: B byte, H word, i Int32, I Cardinal, d double, sN string[N]
FIELDS = {
    'Used': (0, 'B'),
    'Queued': (1, 'd'),
    'Call.TypRozmowy': (CALL + 22, 'B'),
    'Call.DataRozmowy': (CALL + 25, 'd'),
    'Call.NumerAbonenta': (CALL + 51, 's16'),
    'Call.NumerWybrany': (CALL + 68, 's31'),
    'Call.NumerDDI_MSN': (CALL + 117, 's16'),
    'Call.RecSize': (CALL + 211, 'I'),
    'Call.Channel': (CALL + 417, 'H'),
    'Call.IdRecord': (CALL + 443, 's64'),
    'Recording.Used': (RECORDING + 0, 'B'),
    'Recording.PairingNumber': (RECORDING + 1, 'i'),
    'Recording.Channel': (RECORDING + 5, 'H'),
    'Recording.FileName': (RECORDING + 35, 's255'),
    'Recording.RecordedSamples': (RECORDING + 291, 'i'),
    'Recording.Signal.CallId': (RECORDING + 3463, 's64'),
    'Recording.ShareCount': (RECORDING + 3614, 'B'),
    'Recording.RecSize': (RECORDING + 3623, 'i'),
    'Recording.SourceSlot': (RECORDING + 3627, 'B'),
    'MailFlag': (4149, 'B'),
    'Mail.DoEMail': (MAIL + 0, 's255'),
    'Mail.Host': (MAIL + 2816, 's255'),
    'Mail.Authentication': (MAIL + 3072, 'B'),
    'Mail.Port': (MAIL + 3073, 'H'),
}
NUM = {'B': '<B', 'H': '<H', 'i': '<i', 'I': '<I', 'd': '<d'}

data = open(sys.argv[1], 'rb').read()
assert len(data) == SIZE, len(data)
for name, (off, kind) in sorted(FIELDS.items(), key=lambda f: f[1][0]):
    if kind[0] == 's':
        n = min(data[off], int(kind[1:]))
        value = data[off + 1:off + 1 + n].decode('cp1250')
    else:
        value = struct.unpack_from(NUM[kind], data, off)[0]
        if kind == 'd':
            value = repr(value)
    print('%s=%s' % (name, value))
