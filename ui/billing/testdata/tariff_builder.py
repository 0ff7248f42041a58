# Builds a whole .TRF image (113,554 bytes) from a JSON description of the values an operator
# types into the tariff editor, written from the format's offsets alone with struct:
#   tariff_builder.py OUT.TRF '{"name": ..., "count": 0, "local": 3, "last": 7, "tariffs": [...]}'
# Each tariff: t, alg, free, pz, pp, vat, jed, name, tele, and "days": {"all": [periods], "5": [...]}
# where a period is [start_minute, k, c, n, k2, c2, ini, c60] and a day type without its own list
# takes "all". Jednostka and Podatek hold the pulse price and VAT of the tariff stored last.
import json, struct, sys

path, spec = sys.argv[1], json.loads(sys.argv[2])
b = bytearray(113554)

def put_sstr(off, n, text):
    raw = text.encode('cp1250')[:n]
    b[off] = len(raw)
    b[off + 1: off + 1 + len(raw)] = raw

put_sstr(0, 6, 'K5PTrf')
put_sstr(7, 64, spec['name'])
b[72] = spec.get('count', 0)
b[79121] = spec.get('local', 0)
for tar in spec['tariffs']:
    t = tar['t']
    base = 73 + 1227 * t
    for d in range(8):
        periods = tar['days'].get(str(d), tar['days']['all'])
        for p, (s, k, c, n, k2, c2, ini, c60) in enumerate(periods):
            struct.pack_into('<HffBff', b, base + 152 * d + 19 * p, s, k, c, n, k2, c2)
            struct.pack_into('<ff', b, 80722 + 512 * t + 64 * d + 8 * p, ini, c60)
    struct.pack_into('<BHff', b, base + 1216, tar['alg'], tar['free'], tar['pz'], tar['pp'])
    struct.pack_into('<f', b, 78609 + 4 * t, tar['vat'])
    struct.pack_into('<f', b, 78865 + 4 * t, tar['jed'])
    put_sstr(79122 + 25 * t, 24, tar['name'])
    b[113490 + t] = tar['tele']
    if t == spec['last']:
        struct.pack_into('<ff', b, 78601, tar['jed'], tar['vat'])
open(path, 'wb').write(b)
