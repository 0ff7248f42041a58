# Independent reader of a finished-call queue entry (7,225 bytes): the entry's own fields, a
# selection of the call record, every field of the finished-recording slot inside it and the mail
# request, each read at its absolute offset with Python's struct module. The slot's offset table
# and the field reading are those of the slot reader (k6/testdata/recording_slot.py), placed at
# the slot's offset in the entry.
#
#   finished_call_slot.py PATH   prints NAME=VALUE lines in offset order
import os
import sys

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'k6',
                                'testdata'))
import recording_slot  # noqa: E402

SIZE = 7225
CALL = 9           # TRozRecEx, 512 bytes
RECORDING = 521    # TRecordingSlot, 3,628 bytes
MAIL = 4150        # TMailRequest, 3,075 bytes

# name: (absolute offset, kind); kinds as in the slot reader, and I Cardinal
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
    'MailFlag': (4149, 'B'),
}
for name, (off, kind) in recording_slot.FIELDS.items():
    FIELDS['Recording.' + name] = (RECORDING + off, kind)
for i, name in enumerate(recording_slot.MAIL):
    FIELDS['Mail.' + name] = (MAIL + 256 * i, 's255')
FIELDS['Mail.Authentication'] = (MAIL + 3072, 'B')
FIELDS['Mail.Port'] = (MAIL + 3073, 'H')

if __name__ == '__main__':
    recording_slot.SIZE = SIZE
    recording_slot.FIELDS = FIELDS
    recording_slot.NUM['I'] = '<I'
    recording_slot.read(sys.argv[1])
