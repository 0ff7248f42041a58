# An independent writer of the table, from the record layout alone: every field of every
# instance gets its own value, the bytes behind short strings keep a fill pattern, a few length
# bytes exceed their capacity and texts carry Polish letters in Windows-1250.
import struct, sys
REC, OPT = 73008, 939
buf = bytearray(9 * REC)
for k in range(len(buf)):
    buf[k] = (k * 7 + 3) & 0xFF

def sstr(off, cap, text, length=None):
    raw = text.encode('cp1250')
    assert len(raw) <= cap
    buf[off] = len(raw) if length is None else length
    buf[off + 1:off + 1 + len(raw)] = raw

for i in range(9):
    r = REC * i
    buf[r + 0] = i + 1
    buf[r + 1] = 0xA0 + i
    buf[r + 2] = i % 6
    sstr(r + 3, 32, 'ATZ%d' % i)
    sstr(r + 36, 32, 'AT&F%d' % i)
    sstr(r + 69, 32, 'ATA')
    sstr(r + 102, 32, 'ATDT')
    sstr(r + 135, 137, '022123456%d' % i)
    sstr(r + 273, 254, 'C:\\dane\\plik%d.txt' % i)
    buf[r + 528] = i % 5
    buf[r + 529] = i & 3
    buf[r + 530] = 0xB0 + i
    sstr(r + 531, 255, 'D:\\smdr\\%d\\' % i)
    sstr(r + 787, 16, '192.168.1.%d' % (10 + i))
    struct.pack_into('<H', buf, r + 804, 9084 + i)
    buf[r + 806] = 0xC0 + i
    sstr(r + 807, 64, 'lumo%d.local' % i)
    struct.pack_into('<H', buf, r + 872, 9000 + i)
    sstr(r + 874, 64, '' if i == 0 else 'dek%d.XLL' % i)
    k = r + OPT                                  # TKonfig, RBuf first
    struct.pack_into('>H', buf, k + 4107, 71)    # divisor of 9,600 baud
    buf[k + 4104] &= 0xFD
    struct.pack_into('>I', buf, k + 4128, 1000 + i)
    struct.pack_into('>I', buf, k + 4132, 36000 * i)
    buf[k + 4224] = 0xE0
    buf[k + 4240:k + 4243] = bytes([0x3C, 0x00 + i, 0x00])
    buf[k + 8 * 7 + 2:k + 8 * 7 + 8] = bytes([0x50, 0x37, 0xFF, 0x41, 0xFF, 0xFF])
    buf[k + 4160 + 4 * 2:k + 4160 + 4 * 2 + 4] = bytes([0x95, 0x12, 0x30, 0x10])
    buf[k + 4328:k + 4336] = b'haslo%d\x00\x00' % i
    buf[k + 4552:k + 4556] = bytes([10, 0, i, 1])
    struct.pack_into('>H', buf, k + 4594, 0x2000 + i)
    for p in (0, 17, 255):
        q = k + 4608 + 261 * p
        sstr(q, 16, 'Linia %d-%d' % (i, p))
        buf[q + 17] = p & 15
        struct.pack_into('<hhq', buf, q + 18, -(p + i), p - 100, -(12345 * (p + 1) + i))
        sstr(q + 30, 8, '0')
        sstr(q + 39, 8, '48')
        sstr(q + 48, 16, '%d' % (100 + p))
        for rr in range(4):
            u = q + 65 + 49 * rr
            sstr(u, 24, '0*%d' % rr)
            buf[u + 25:u + 28] = bytes([rr % 3, rr, rr + i])
            struct.pack_into('<hhq', buf, u + 28, -rr, rr, -10000 * rr)
            sstr(u + 40, 8, '9')
    q = k + 4608 + 261 * 1
    sstr(q, 16, 'abcdefghijklmnop', length=200)  # a damaged length byte
    c = k + 71424
    sstr(c, 48, 'Łódź %d' % i)
    sstr(c + 49, 32, 'KX-TDA')
    sstr(c + 82, 32, '5.0%d' % i)
    for h in range(16):
        sstr(c + 115 + 33 * h, 32, 'Nagłówek %d' % h)
    buf[c + 643] = 3
    buf[c + 644] = 1
assert len(buf) == 9 * REC
open(sys.argv[1], 'wb').write(buf)
