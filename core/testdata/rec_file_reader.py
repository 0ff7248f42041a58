# The independent reader: decodes the 18-byte header with Python's struct module, reads the
# ring's audio back in the order it was written (after a wrap: from the write position to the end
# of the valid audio, then from the start of the audio area up to the write position) and prints
# the header fields, the file size, the audio length and zlib's CRC-32 of that audio.
import os, struct, sys, zlib
path = sys.argv[1]
with open(path, 'rb') as f:
    size_limit, used, pos, wrapped, total, fmt = struct.unpack('<IIIBIB', f.read(18))
    file_size = os.fstat(f.fileno()).st_size
    pieces = [(pos, used - pos), (18, pos - 18)] if wrapped else [(18, used - 18)]
    crc, length = 0, 0
    for start, n in pieces:
        f.seek(start)
        while n > 0:
            b = f.read(min(n, 1 << 22))
            if not b:
                break
            crc = zlib.crc32(b, crc)
            length += len(b)
            n -= len(b)
print(size_limit, used, pos, wrapped, total, fmt, file_size, length, crc)
