# Independent reader and writer of the finished-recording slot (3,628 bytes), for the tests: the
# layout comes from the slot's field list, checked against the published offsets, read and written
# with Python's struct module.
#
#   recording_slot.py read PATH              prints NAME=VALUE for every field, in offset order
#   recording_slot.py write PATH NAME=VALUE  writes a slot; every byte not named is 0x5A, so a
#                                            reader that depends on zero bytes shows up
#
# Texts are short strings (length byte, Windows-1250 characters); date-times are doubles printed
# with repr; other fields are little-endian integers.
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'support'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import record_fields  # noqa: E402

SIZE = 3628

# The published offsets, by the format's names: the slot's fields, the signalling record's and
# the mail request's. Each is checked against the slot's field list, which gives the kinds.
PUBLISHED = {
    'Used': 0, 'PairingNumber': 1, 'Channel': 5, 'K5Line': 7, 'ChannelNumber': 8, 'CtiLine': 25,
    'PairingMode': 34, 'FileName': 35, 'RecordedSamples': 291, 'StartTime': 295,
    'PairingDeadline': 303, 'MailFlag': 311, 'RingCount': 3387, 'Clip': 3388, 'Dtmf': 3405,
    'ClipName': 3438, 'Signal.Kind': 3455, 'Signal.Tei': 3456, 'Signal.Crv': 3457,
    'Signal.Link': 3459, 'Signal.CrvFlag': 3460, 'Signal.BChannel': 3461,
    'Signal.Incoming': 3462, 'Signal.CallId': 3463, 'Signal.ExtraNumber': 3528,
    'Signal.CalledNumber': 3545, 'Signal.CallingNumber': 3562, 'Signal.ConnectedNumber': 3579,
    'Signal.CallTime': 3596, 'Signal.Connected': 3604, 'Signal.StateTime': 3605,
    'Signal.SlotCode': 3613, 'ShareCount': 3614, 'RecPosEx': 3615, 'RecPos': 3619,
    'RecSize': 3623, 'SourceSlot': 3627,
}
# The mail request at 312: twelve string[255], then Authentication (byte) and Port (word).
MAIL = ['DoEMail', 'DoEmail1', 'DoEmail2', 'DoEmail3', 'Subject', 'Body', 'Attach', 'OdEMail',
        'Name', 'Username', 'Password', 'Host']
for i, n in enumerate(MAIL):
    PUBLISHED['Mail.' + n] = 312 + 256 * i
PUBLISHED['Mail.Authentication'] = 312 + 3072
PUBLISHED['Mail.Port'] = 312 + 3073

# The format's names of the nested records' fields, where the description names them otherwise.
SIGNAL_NAMES = {'Kind': 'Reserved', 'Link': 'DChannel', 'CallTime': 'SlotTime',
                'SlotCode': 'CallSlot'}
MAIL_NAMES = dict(zip(MAIL + ['Authentication', 'Port'],
                      ['To', 'To1', 'To2', 'To3', 'Subject', 'Body', 'Attachment', 'From',
                       'FromName', 'User', 'Password', 'Host', 'Auth', 'Port']))
KINDS = {'std::uint8_t': 'B', 'std::uint16_t': 'H', 'std::int32_t': 'i', 'TDateTime': 'd'}


def kind(field):
    m = re.fullmatch(r'ShortString<(\d+)>', field.type)
    return 's' + m.group(1) if m else KINDS[field.type]


def load_fields():
    """name: (offset, kind); kinds: B byte, H word, i Int32, d double, sN short string."""
    layouts = record_fields.Layouts('core/UChannelState.h', 'k6/URecordingSlots.h')
    slot = layouts.fields('TRecordingSlot')
    if layouts.size_of('TRecordingSlot') != SIZE:
        raise SystemExit('the slot list makes %d bytes' % layouts.size_of('TRecordingSlot'))
    fields = {}
    for name, published in PUBLISHED.items():
        outer, _, inner = name.partition('.')
        if not inner:
            f, at = slot[name], slot[name].offset
        elif outer == 'Signal':
            f = layouts.fields('TSignalRecord')[SIGNAL_NAMES.get(inner, inner)]
            at = slot['Signal'].offset + f.offset
        else:
            f = layouts.fields('TMailRequest')[MAIL_NAMES[inner]]
            at = slot['MailRequest'].offset + f.offset
        if at != published:
            raise SystemExit('%s: the list says %d, the format %d' % (name, at, published))
        fields[name] = (at, kind(f))
    return fields


FIELDS = load_fields()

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
