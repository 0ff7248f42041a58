# Independent reader and writer of the finished-recording slot (3,628 bytes), for the tests: the
# layout comes from the published offset table, read and written with Python's struct module.
#
#   recording_slot.py read PATH              prints NAME=VALUE for every field, in offset order
#   recording_slot.py write PATH NAME=VALUE  writes a slot; every byte not named is 0x5A, so a
#                                            reader that depends on zero bytes shows up
#
# Texts are short strings (length byte, Windows-1250 characters); date-times are doubles printed
# with repr; other fields are little-endian integers.
import struct
import sys

SIZE = 3628

# name: (offset, kind); kinds: B byte, b signed byte, H word, i Int32, d double, sN short string
FIELDS = {
    'Used': (0, 'B'),
    'PairingNumber': (1, 'i'),
    'Channel': (5, 'H'),
    'K5Line': (7, 'B'),
    'ChannelNumber': (8, 's16'),
    'CtiLine': (25, 's8'),
    'PairingMode': (34, 'B'),
    'FileName': (35, 's255'),
    'RecordedSamples': (291, 'i'),
    'StartTime': (295, 'd'),
    'PairingDeadline': (303, 'd'),
    'MailFlag': (311, 'B'),
    'RingCount': (3387, 'B'),
    'Clip': (3388, 's16'),
    'Dtmf': (3405, 's32'),
    'ClipName': (3438, 's16'),
    'Signal.Kind': (3455, 'B'),
    'Signal.Tei': (3456, 'B'),
    'Signal.Crv': (3457, 'H'),
    'Signal.Link': (3459, 'B'),
    'Signal.CrvFlag': (3460, 'B'),
    'Signal.BChannel': (3461, 'B'),
    'Signal.Incoming': (3462, 'B'),
    'Signal.CallId': (3463, 's64'),
    'Signal.ExtraNumber': (3528, 's16'),
    'Signal.CalledNumber': (3545, 's16'),
    'Signal.CallingNumber': (3562, 's16'),
    'Signal.ConnectedNumber': (3579, 's16'),
    'Signal.CallTime': (3596, 'd'),
    'Signal.Connected': (3604, 'B'),
    'Signal.StateTime': (3605, 'd'),
    'Signal.SlotCode': (3613, 'B'),
    'ShareCount': (3614, 'B'),
    'RecPosEx': (3615, 'i'),
    'RecPos': (3619, 'i'),
    'RecSize': (3623, 'i'),
    'SourceSlot': (3627, 'B'),
}
# The mail request at 312: twelve string[255], then Authentication (byte) and Port (word).
MAIL = ['DoEMail', 'DoEmail1', 'DoEmail2', 'DoEmail3', 'Subject', 'Body', 'Attach', 'OdEMail',
        'Name', 'Username', 'Password', 'Host']
for i, n in enumerate(MAIL):
    FIELDS['Mail.' + n] = (312 + 256 * i, 's255')
FIELDS['Mail.Authentication'] = (312 + 3072, 'B')
FIELDS['Mail.Port'] = (312 + 3073, 'H')

NUM = {'B': '<B', 'H': '<H', 'i': '<i', 'd': '<d'}


def read(path):
    data = open(path, 'rb').read()
    assert len(data) == SIZE, len(data)
    for name, (off, kind) in sorted(FIELDS.items(), key=lambda f: f[1][0]):
        if kind[0] == 's':
            cap = int(kind[1:])
            n = min(data[off], cap)
            value = data[off + 1:off + 1 + n].decode('cp1250')
        else:
            value = struct.unpack_from(NUM[kind], data, off)[0]
            if kind == 'd':
                value = repr(value)
        print('%s=%s' % (name, value))


def write(path, assignments):
    data = bytearray(b'\x5a' * SIZE)
    for a in assignments:
        name, value = a.split('=', 1)
        off, kind = FIELDS[name]
        if kind[0] == 's':
            raw = value.encode('cp1250')
            assert len(raw) <= int(kind[1:]), name
            data[off] = len(raw)
            data[off + 1:off + 1 + len(raw)] = raw
        elif kind == 'd':
            struct.pack_into('<d', data, off, float(value))
        else:
            struct.pack_into(NUM[kind], data, off, int(value))
    open(path, 'wb').write(bytes(data))


if __name__ == '__main__':
    if sys.argv[1] == 'read':
        read(sys.argv[2])
    else:
        write(sys.argv[2], sys.argv[3:])
