# An independent reader and writer of the four formats, written from the layouts alone (offsets
# and struct formats), so a field moved by one byte on our side shows up as a difference.
import struct, sys

def sstr(b, off, n):
    ln = b[off]
    return b[off + 1: off + 1 + min(ln, n)].decode('cp1250')

def put_sstr(buf, off, n, text):
    raw = text.encode('cp1250')[:n]
    buf[off] = len(raw)
    buf[off + 1: off + 1 + len(raw)] = raw

def header(b):
    assert len(b) >= 76
    return sstr(b, 0, 6), sstr(b, 7, 64), struct.unpack_from('<i', b, 72)[0]

mode, kind, path = sys.argv[1], sys.argv[2], sys.argv[3]
if mode == 'read':
    b = open(path, 'rb').read()
    if kind == 'trf':
        assert len(b) == 113554, len(b)
        print('H|%s|%s|%d' % (sstr(b, 0, 6), sstr(b, 7, 64), b[72]))
        for t, d, p in ((5, 3, 2), (63, 7, 7)):
            o = 73 + 1227 * t + 152 * d + 19 * p
            s, k, c, n, k2, c2 = struct.unpack_from('<HffBff', b, o)
            print('O|%d|%d|%d|%d|%.4f|%.4f|%d|%.4f|%.4f' % (t, d, p, s, k, c, n, k2, c2))
            a = 80722 + 512 * t + 64 * d + 8 * p
            ini, c60 = struct.unpack_from('<ff', b, a)
            print('F|%.4f|%.4f' % (ini, c60))
        for t in (5, 63):
            base = 73 + 1227 * t
            alg, free, pz, pp = struct.unpack_from('<BHff', b, base + 1216)
            vat = struct.unpack_from('<f', b, 78609 + 4 * t)[0]
            jed = struct.unpack_from('<f', b, 78865 + 4 * t)[0]
            print('T|%d|%d|%d|%.4f|%.4f|%.4f|%.4f|%s|%d' % (t, alg, free, pz, pp, vat, jed,
                  sstr(b, 79122 + 25 * t, 24), b[113490 + t]))
        print('L|%d|%.4f|%.4f' % (b[79121], struct.unpack_from('<f', b, 78601)[0],
                                   struct.unpack_from('<f', b, 78605)[0]))
    else:
        size = {'prx': 38, 'swx': 34, 'cli': 35}[kind]
        magic, name, count = header(b)
        assert len(b) == 76 + count * size, (len(b), count)
        print('H|%s|%s|%d' % (magic, name, count))
        for i in range(count):
            o = 76 + i * size
            if kind == 'prx':
                print('E|%s|%d|%s|%d|%d|%d' % (sstr(b, o, 16), b[o + 17], sstr(b, o + 18, 16),
                                               b[o + 35], b[o + 36], b[o + 37]))
            elif kind == 'swx':
                print('E|%.1f|%s' % (struct.unpack_from('<d', b, o)[0], sstr(b, o + 8, 25)))
            else:
                print('E|%s|%s|%d' % (sstr(b, o, 16), sstr(b, o + 17, 16), b[o + 34]))
else:
    if kind == 'prx':
        b = bytearray(76 + 2 * 38)
        put_sstr(b, 0, 6, 'K5PPrx'); put_sstr(b, 7, 64, 'Z Pythona'); struct.pack_into('<i', b, 72, 2)
        for i, (p, t, k, a, mn, mx) in enumerate((('0601', 7, 'Komórka', 3, 9, 12), ('0', 1, 'Krajowe', 2, 0, 0))):
            o = 76 + 38 * i
            put_sstr(b, o, 16, p); b[o + 17] = t; put_sstr(b, o + 18, 16, k)
            b[o + 35] = a; b[o + 36] = mn; b[o + 37] = mx
    elif kind == 'swx':
        b = bytearray(76 + 34)
        put_sstr(b, 0, 6, 'K5PSwx'); put_sstr(b, 7, 64, 'Święta'); struct.pack_into('<i', b, 72, 1)
        struct.pack_into('<d', b, 76, 45413.0); put_sstr(b, 84, 25, 'Święto Pracy')
    elif kind == 'cli':
        b = bytearray(76 + 35)
        put_sstr(b, 0, 6, 'K5PCli'); put_sstr(b, 7, 64, 'Klienci'); struct.pack_into('<i', b, 72, 1)
        put_sstr(b, 76, 16, '0221234'); put_sstr(b, 93, 16, 'Żabka'); b[110] = 15
    else:
        b = bytearray(113554)
        put_sstr(b, 0, 6, 'K5PTrf'); put_sstr(b, 7, 64, 'Taryfy'); b[72] = 9
        struct.pack_into('<HffBff', b, 73 + 1227 * 2 + 152 * 6 + 19 * 3, 480, 60.0, 0.25, 2, 30.0, 0.1)
        struct.pack_into('<BHff', b, 73 + 1227 * 2 + 1216, 4, 15, 0.5, 10.0)
        struct.pack_into('<f', b, 78609 + 8, 23.0); struct.pack_into('<f', b, 78865 + 8, 0.35)
        b[79121] = 3; put_sstr(b, 79122 + 50, 24, 'Międzynarodowe')
        struct.pack_into('<ff', b, 80722 + 512 * 2 + 64 * 6 + 8 * 3, 0.2, 1.5); b[113490 + 2] = 1
    open(path, 'wb').write(b)
