# The same record written from the layout table alone, by Python's struct module.
import struct, sys
def s(n, text):
    b = text.encode('cp1250')
    return bytes([len(b)]) + b + bytes(n - len(b))
days = 45657 + (23 * 3600 + 59 * 60) / 86400.0
raw = bytes(range(0x80, 0xA0))
groups = b''.join(s(16, 'G%d' % (g + 1)) for g in range(8))
rec = (struct.pack('<BBBBffIHBBBBBBBdB', 0x29, 7, 0xA5, 3, 23.0, 8.5, 0x11223344, 0x5566,
                   5, 15, 3, 1, 11, 9, 10, days, 0xC8)
       + s(16, 'Linia Łódź') + s(16, '201') + s(31, '0221234567890123456789012345678')
       + s(16, '77') + s(16, '5551234')
       + struct.pack('<HHHHBqqB', 0xABCD, 0x0102, 0x0304, 0x0506, 0x3F, 123456789012, -98765, 63)
       + s(16, 'Komórkowe') + struct.pack('<B', 62) + s(32, 'Koniec przełączonej rozmowy')
       + struct.pack('<III', 96048, 0x1F400, 1) + raw + s(16, 'Jan') + groups
       + struct.pack('<IIBHBBIB', 0xCAFEBABE, 424242, 5, 256, 0x81, 0x90, 0xDEADBEEF, 4)
       + s(16, 'dialer-1') + s(64, 'x' * 64) + bytes(4))
assert len(rec) == 512, len(rec)
sys.stdout.write(rec.hex())
