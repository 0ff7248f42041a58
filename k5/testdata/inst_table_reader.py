# Reads back fields that the test changed, straight from the file's bytes.
import struct, sys
b = open(sys.argv[1], 'rb').read()
assert len(b) == 9 * 73008
r = 73008 * 3
k = r + 939
print(struct.unpack_from('<H', b, r + 804)[0])
print(struct.unpack_from('>H', b, k + 4594)[0])
print(struct.unpack_from('>H', b, k + 4107)[0])
print('.'.join(str(x) for x in b[k + 4552:k + 4556]))
n = b[k + 71424]
print(b[k + 71425:k + 71425 + n].decode('cp1250'))
print(b[k + 4608 + 261 * 17:k + 4608 + 261 * 17 + 17].hex())
