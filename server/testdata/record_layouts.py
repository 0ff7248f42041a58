# Reads records of the server's tables with Python's struct module, by the records' field lists
# (checked against the published offsets below), and prints their fields one per line as
# NAME=VALUE (texts decoded from Windows-1250, bytes as numbers, dates with full precision):
#
#   record_layouts.py kontod FILE        an access account (3,931 bytes)
#   record_layouts.py tapistation FILE   a CTI station entry (44 bytes)
import os
import re
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests',
                                'support'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import record_fields  # noqa: E402


def short_string(b, off, cap):
    n = min(b[off], cap)
    return b[off + 1:off + 1 + n].decode('cp1250')


def zero_text(b, off, size):
    raw = b[off:off + size]
    return raw[:raw.index(0)].decode('cp1250') if 0 in raw else raw.decode('cp1250')


# The published offsets the loaded field lists are checked against.
KONTOD = {'Login': 16, 'Haslo': 33, 'Enabled': 50, 'ParvoStop': 54, 'AbMask': 55, 'KdMask': 1080,
          'LoMask': 2105, 'ExtraMask1': 3130, 'ExtraMask2': 3386, 'AbEdit': 3642,
          'EAbonent': 3646, 'KParvo': 3679, 'Group': 3680, 'SqlUpd': 3816, 'MyExt': 3817,
          'RecQuery': 3834, 'AtrQuery': 3835, 'Rezerwa': 3836}
TAPISTATION = {'Port': 0, 'Type': 9, 'Number': 10, 'MessageMode': 27, 'Dir': 28, 'Lecturer': 29,
               'OnTime': 33, 'OnRing': 41, 'OnHook': 42, 'OnConn': 43}


def kontod(b):
    fields = record_fields.Layouts('core/UKontoD.h').check('TKontoD', KONTOD, 3931)
    assert len(b) == 3931, len(b)
    out = []
    for f in fields.values():
        text = re.fullmatch(r'ShortString<(\d+)>', f.type)
        if text and f.dims:
            for g in range(f.dims[0]):
                out.append(('%s%d' % (f.name, g), short_string(b, f.offset + f.element * g,
                                                               int(text.group(1)))))
        elif text:
            out.append((f.name, short_string(b, f.offset, int(text.group(1)))))
        elif f.type == 'char':
            out.append((f.name, zero_text(b, f.offset, f.size)))
        elif f.dims:
            out.append((f.name, b[f.offset:f.offset + f.size].hex()))
        else:
            out.append((f.name, b[f.offset]))
    return out


def tapistation(b):
    f = record_fields.Layouts('core/URecordingState.h').check('TTapiStation', TAPISTATION, 44)
    assert len(b) == 44, len(b)
    contact, = struct.unpack_from('<i', b, f['Lecturer'].offset)
    when, = struct.unpack_from('<d', b, f['OnTime'].offset)
    return [('port', short_string(b, f['Port'].offset, 8)), ('type', b[f['Type'].offset]),
            ('number', short_string(b, f['Number'].offset, 16)),
            ('message', b[f['MessageMode'].offset]), ('direction', b[f['Dir'].offset]),
            ('contact', contact), ('time', repr(when)), ('ringing', b[f['OnRing'].offset]),
            ('active', b[f['OnHook'].offset]), ('connected', b[f['OnConn'].offset])]


kind, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
for name, value in {'kontod': kontod, 'tapistation': tapistation}[kind](data):
    sys.stdout.buffer.write(('%s=%s\n' % (name, value)).encode('utf-8'))
