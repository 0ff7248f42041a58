# The copy read without our code: a zlib stream after a 28-byte little-endian header. Prints the
# header fields and the body's length and CRC-32 on one line, then the body's bytes.
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
magic, length, crc, clen, saved = struct.unpack('<8siIid', data[:28])
body = zlib.decompress(data[28:28 + clen])
assert len(data) == 28 + clen
print(magic.decode(), length, crc, len(body), zlib.crc32(body), '%.6f' % saved)
sys.stdout.buffer.write(body)
