# Independent reader of a K6 unit's layout record and of its configuration blocks 1 and 2, for the
# tests: the offsets come from the published tables, read with Python's struct module.
#
#   k6_blocks.py instconf PATH        the 8,492-byte layout record: NAME=VALUE lines
#   k6_blocks.py net PATH             block 1 (2,048 bytes): the network fields
#   k6_blocks.py voip PATH COUNT      block 2 (2,048 bytes): the first COUNT VoIP entries, and
#                                     whether every later entry is all zero
#
# Byte arrays print as hex without separators; short strings as their characters.
import struct
import sys


def hexs(b):
    return b.hex()


def instconf(data):
    assert len(data) == 8492, len(data)
    out = []
    for name, off in (('roSubProt', 0), ('ouSubProt', 8), ('chCardStr', 16), ('chCardCnt', 24),
                      ('chCardTyp', 32)):
        out.append('%s=%s' % (name, hexs(data[off:off + 8])))
    vs, vc, total, granul = struct.unpack_from('<BBBB', data, 40)
    out += ['chVoIPStr=%d' % vs, 'chVoIPCnt=%d' % vc, 'TotalChan=%d' % total, 'Granul=%d' % granul]
    for i in range(256):
        off = 44 + 33 * i
        n = data[off]
        if n:
            out.append('ChanType[%d]=%s' % (i, data[off + 1:off + 1 + min(n, 32)].decode('cp1250')))
    return out


def net(data):
    assert len(data) == 2048
    out = []
    for name, off, width in (('NetMac', 0, 6), ('NetCardMode', 6, 1), ('Net4IP', 8, 4),
                             ('Net4Mask', 12, 4), ('Net4Gate', 16, 4), ('Net4Dns1', 20, 4),
                             ('Net4Dns2', 24, 4), ('Net6Sur', 28, 1), ('NetDhcp', 30, 1),
                             ('NetOption31', 31, 1), ('NetNam', 32, 16), ('Net6IP', 48, 16),
                             ('Net6Gate', 64, 16), ('Net6Dns1', 80, 16), ('Net6Dns2', 96, 16),
                             ('LcdMode', 256, 1), ('LanRx', 258, 1), ('LanTx', 259, 1),
                             ('NetOption262', 262, 1)):
        out.append('%s=%s' % (name, hexs(data[off:off + width])))
    out.append('NetPort=%d' % struct.unpack_from('<H', data, 128)[0])
    return out


def voip(data, count):
    assert len(data) == 2048
    out = []
    for a in range(count):
        e = data[64 * a:64 * a + 64]
        prot, vlanhigh, ptra, pchk = struct.unpack_from('<BBBB', e, 0)
        pr1, pr2 = struct.unpack_from('<HH', e, 30)
        atra, achk = struct.unpack_from('<BB', e, 34)
        pvl = (vlanhigh >> 4) * 256 + e[62]
        avl = (vlanhigh & 15) * 256 + e[63]
        out.append('%d:prot=%d ptra=%d pchk=%d pmac=%s pip4=%s pip6=%s pr1=%d pr2=%d atra=%d achk=%d '
                   'amac=%s aip4=%s aip6=%s pvlan=%d avlan=%d' %
                   (a, prot, ptra, pchk, hexs(e[4:10]), hexs(e[10:14]), hexs(e[14:30]), pr1, pr2,
                    atra, achk, hexs(e[36:42]), hexs(e[42:46]), hexs(e[46:62]), pvl, avl))
    out.append('rest_zero=%d' % int(all(b == 0 for b in data[64 * count:])))
    return out


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, 'rb') as f:
        data = f.read()
    if kind == 'instconf':
        lines = instconf(data)
    elif kind == 'net':
        lines = net(data)
    else:
        lines = voip(data, int(sys.argv[3]))
    sys.stdout.write(''.join(l + '\n' for l in lines))


main()
