"""Independent model of the billing profile files of older server versions, for the tests.

Built with Python's struct module from the published table of the old layout, it writes an old
11,922-byte profile image (K5T.K5C, K5T.PF1 .. K5T.PF8) and, beside it, the 11,922-byte profile of
the current Rozlicz.K5P that its conversion must give (starting from a zeroed profile).

    old_billing_profiles.py SEED OLD_PATH EXPECTED_PATH [OFFSET:KIND=VALUE ...]

The image is filled with bytes from a generator seeded with SEED; the length byte of every text is
drawn from 0 to a little past the text's capacity, so that over-long lengths occur. Patches are
then applied to the image: KIND B (byte), x (hex bytes), sN (short string of capacity N,
Windows-1250). Several jobs may follow each other in one run, separated by "--".
"""
import random
import sys

SIZE = 11922
ENTRIES = 16
ENTRY = 745


def fields():
    """(kind, capacity or width, offset in the old image, offset in the profile) of every field."""
    out = []
    for e in range(ENTRIES):
        a = 365 * e        # plan part: the first 365 bytes of an entry, in the same order
        n = ENTRY * e
        for off, cap in ((0, 64), (65, 64), (130, 64), (195, 64), (260, 64)):
            out.append(('s', cap, a + off, n + off))
        out.append(('s', 6, a + 325, n + 325))    # local prefix
        out.append(('b', 1, a + 332, n + 332))    # cut the local prefix
        out.append(('s', 6, a + 333, n + 333))    # local insert digits
        out.append(('s', 6, a + 340, n + 340))    # other insert digits
        out.append(('b', 8, a + 347, n + 347))    # first plan change date
        out.append(('b', 1, a + 355, n + 355))
        out.append(('b', 8, a + 356, n + 356))    # second plan change date
        out.append(('b', 1, a + 364, n + 364))
        out.append(('s', 6, 7458 + 7 * e, n + 365))   # CLIP insert digits
        for k in range(8):
            out.append(('s', 16, 7570 + 272 * e + 17 * k, n + 372 + 17 * k))        # from
            out.append(('s', 16, 7570 + 272 * e + 136 + 17 * k, n + 508 + 17 * k))  # to
        b = 5840 + 101 * e  # operator part
        for old, new, kind, width in ((0, 644, 's', 64), (65, 709, 'b', 1), (66, 710, 'b', 1),
                                      (67, 711, 's', 6), (74, 718, 'b', 1), (75, 719, 's', 16),
                                      (92, 736, 'b', 1), (93, 737, 's', 6), (100, 744, 'b', 1)):
            out.append((kind, width, b + old, n + new))
    out.append(('b', 1, 7456, 11920))  # transferred calls
    out.append(('b', 1, 7457, 11921))  # local calls
    return out


def patch(img, spec):
    where, value = spec.split('=', 1)
    off, kind = where.split(':')
    off = int(off)
    if kind == 'B':
        img[off] = int(value)
    elif kind == 'x':
        raw = bytes.fromhex(value)
        img[off:off + len(raw)] = raw
    elif kind.startswith('s'):
        raw = value.encode('cp1250')
        assert len(raw) <= int(kind[1:])
        img[off] = len(raw)
        img[off + 1:off + 1 + len(raw)] = raw
    else:
        raise SystemExit('unknown kind ' + kind)


def convert(img):
    prof = bytearray(SIZE)
    for kind, width, old, new in fields():
        if kind == 'b':
            prof[new:new + width] = img[old:old + width]
        else:
            n = min(img[old], width)
            prof[new] = n
            prof[new + 1:new + 1 + n] = img[old + 1:old + 1 + n]
    return prof


def model(seed, old_path, expected_path, patches):
    gen = random.Random(int(seed))
    img = bytearray(gen.randbytes(SIZE))
    for kind, width, old, _ in fields():
        if kind == 's':
            img[old] = gen.randint(0, width + 3)
    for spec in patches:
        patch(img, spec)
    with open(old_path, 'wb') as f:
        f.write(img)
    with open(expected_path, 'wb') as f:
        f.write(convert(img))


job = []
for arg in sys.argv[1:] + ['--']:
    if arg != '--':
        job.append(arg)
        continue
    model(job[0], job[1], job[2], job[3:])
    job = []
