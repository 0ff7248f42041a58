# Reads records of the server's tables with Python's struct module, from the published layouts,
# and prints their fields one per line as NAME=VALUE (texts decoded from Windows-1250, bytes as
# numbers, dates with full precision):
#
#   record_layouts.py kontod FILE        an access account (3,931 bytes)
#   record_layouts.py tapistation FILE   a CTI station entry (44 bytes)
import struct
import sys


def short_string(b, off, cap):
    n = min(b[off], cap)
    return b[off + 1:off + 1 + n].decode('cp1250')


def zero_text(b, off, size):
    raw = b[off:off + size]
    return raw[:raw.index(0)].decode('cp1250') if 0 in raw else raw.decode('cp1250')


def kontod(b):
    assert len(b) == 3931, len(b)
    out = [('KeyNr', b[0:16].hex()),
           ('Login', short_string(b, 16, 16)),
           ('Haslo', short_string(b, 33, 16))]
    for name, off in [('Enabled', 50), ('ParvoEnter', 51), ('ParvoMini', 52), ('ParvoRemote', 53),
                      ('ParvoStop', 54)]:
        out.append((name, b[off]))
    out += [('AbMask', zero_text(b, 55, 1025)), ('KdMask', zero_text(b, 1080, 1025)),
            ('LoMask', zero_text(b, 2105, 1025)), ('ExtraMask1', short_string(b, 3130, 255)),
            ('ExtraMask2', short_string(b, 3386, 255))]
    flags = ['AbEdit', 'HideA', 'HideK', 'HideL', 'EAbonent', 'EWidok', 'ENarzedzia', 'EWydruki',
             'EMakra', 'Play', 'PPlay', 'PlayExp', 'RozRead', 'RozTar', 'RozRab', 'RozDel',
             'RozIndex', 'RozEdit', 'RozImp', 'RozExp', 'RozArchE', 'RozArchI', 'RozArchA',
             'EditMakro', 'EditRach', 'KonfParvo', 'KonfZad', 'KonfInter', 'KonfRozl', 'KonfK5',
             'KonfK6', 'KonfImp', 'KonfAdm', 'DataEksport', 'DataImport', 'DataSend', 'Notatki',
             'KParvo']
    for i, name in enumerate(flags):
        out.append((name, b[3642 + i]))
    for g in range(8):
        out.append(('Group%d' % g, short_string(b, 3680 + 17 * g, 16)))
    out += [('SqlUpd', b[3816]), ('MyExt', short_string(b, 3817, 16)), ('RecQuery', b[3834]),
            ('AtrQuery', b[3835]), ('Rezerwa', b[3836:3931].hex())]
    return out


def tapistation(b):
    assert len(b) == 44, len(b)
    contact, = struct.unpack_from('<i', b, 29)
    when, = struct.unpack_from('<d', b, 33)
    return [('port', short_string(b, 0, 8)), ('type', b[9]), ('number', short_string(b, 10, 16)),
            ('message', b[27]), ('direction', b[28]), ('contact', contact),
            ('time', repr(when)), ('ringing', b[41]), ('active', b[42]), ('connected', b[43])]


kind, path = sys.argv[1], sys.argv[2]
data = open(path, 'rb').read()
for name, value in {'kontod': kontod, 'tapistation': tapistation}[kind](data):
    sys.stdout.buffer.write(('%s=%s\n' % (name, value)).encode('utf-8'))
