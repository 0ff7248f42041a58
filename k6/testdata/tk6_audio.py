# Independent reader of a channel's local recording file (.tk6), for the tests: the 18-byte header
# (Size, Used, WritePos, Wrapped, Total, Format at offsets 0, 4, 8, 12, 13, 17) read with Python's
# struct module, and the audio taken in ring order (oldest byte first).
#
#   tk6_audio.py FILE OUT   prints "size used writepos wrapped total format" and writes the audio
import struct
import sys

HEADER = 18

data = open(sys.argv[1], 'rb').read()
size, used, writepos, wrapped, total, fmt = struct.unpack_from('<IIIBIB', data, 0)
print(size, used, writepos, wrapped, total, fmt)
if wrapped:
    # The oldest byte is at the write position; the ring ends at the size limit.
    audio = data[writepos:size] + data[HEADER:writepos]
else:
    audio = data[HEADER:used]
open(sys.argv[2], 'wb').write(audio)
