#!/usr/bin/env python3
"""PABX definition files for the K5 setup tests, built and read apart from the product's code.

  pabx_files.py legacy OUT NAME [ports]   writes a legacy definition (21,681 bytes) of the
                                          layout below; "ports" sets DefPort and fills port 0
  pabx_files.py current FILE              reads a current definition (72,069 bytes) and prints
                                          size, name, type, version, DefPort, Korekta and the
                                          first two header names, one "key=value" a line
"""
import struct
import sys

LEGACY_SIZE = 21681
CURRENT_SIZE = 72069
CENTRALA = 71424  # the PABX definition header inside the configuration


def short_string(text, cap):
    raw = text.encode("cp1250")[:cap]
    return bytes([len(raw)]) + raw + bytes(cap - len(raw))


def legacy(out, name, ports):
    b = bytearray(LEGACY_SIZE)
    b[11:11 + 129] = short_string(name, 128)
    b[140:140 + 65] = short_string("Typ-" + "t" * 40, 64)      # longer than 32: cut
    b[205:205 + 65] = short_string("1.2", 64)
    b[270:274] = struct.pack("<I", 9600)
    b[274] = 7       # data bits
    b[275] = 4       # "7 bits + parity" code: no parity, one data bit more
    b[276] = 1       # CR ends a line
    b[277] = ord("#")
    b[278:282] = b"\x00\x01\x02\x03"
    for h in range(16):
        o = 285 + 193 * h
        # Every position starts off (255), as the old editor kept unused fields.
        b[o + 129:o + 193] = b"\xff" * 64
        b[o:o + 129] = short_string("Nag%02d" % (h + 1), 128)
        b[o + 129] = 0x80 | 0x20 | 0x01 if h == 0 else 0x10 | 0x02
    o = 285  # header 0
    b[o + 130], b[o + 131] = 0, ord("A")           # identification character 0: 'A' at 1
    b[o + 140], b[o + 141] = 5, 4                  # trunk line at 6, 4 characters
    b[o + 142:o + 147] = bytes([10, 13, 16, 19, 255])
    b[o + 148] = 22
    b[o + 157], b[o + 158] = 30, 4                 # extension
    b[o + 159], b[o + 160] = 60, 20                # dialled number
    b[o + 165], b[o + 166] = 25, 3                 # ring counter: tens at 25, units at 26
    b[o + 167] = 255                               # tens of hours off: no units either
    b[o + 168] = 33                                # tens of minutes at 33, units at 34
    b[o + 175], b[o + 176] = 40, 2                 # price: 2 zloty digits at 40
    b[o + 177] = 43                                # grosz tens at 43, units at 44
    o = 285 + 193  # header 1: a 4-digit price and a ring counter with a units digit alone
    b[o + 165], b[o + 166] = 70, 1
    b[o + 175], b[o + 176] = 50, 4
    if ports:
        b[3501] = 1
        p = 3502  # port 0
        b[p:p + 7] = short_string("P001", 6)
        b[p + 7] = 5         # service mode: non-zero
        b[p + 8] = 3         # both directions
        b[p + 10] = 1        # unanswered calls
        b[p + 11] = 0        # zero pulses and zero charge
        b[p + 13] = 1
        b[p + 14:p + 19] = short_string("123", 4)
        b[p + 19:p + 36] = short_string("Linia 1", 16)
        b[p + 36] = 2        # tariff plan
        b[p + 37] = 5        # time correction magnitude
        b[p + 39:p + 45] = short_string("00", 5)
        b[p + 45] = 3
        b[p + 46] = 0        # correction 0: left as it was
    with open(out, "wb") as f:
        f.write(b)


def current(path):
    with open(path, "rb") as f:
        b = f.read()

    def text(off):
        return b[off + 1:off + 1 + b[off]].decode("cp1250")

    c = CENTRALA
    print("size=%d" % len(b))
    print("name=%s" % text(c))
    print("type=%s" % text(c + 49))
    print("version=%s" % text(c + 82))
    print("header1=%s" % text(c + 115))
    print("header2=%s" % text(c + 115 + 33))
    print("korekta=%d" % b[c + 643])
    print("defport=%d" % b[c + 644])


if __name__ == "__main__":
    if sys.argv[1] == "legacy":
        legacy(sys.argv[2], sys.argv[3], len(sys.argv) > 4 and sys.argv[4] == "ports")
    else:
        current(sys.argv[2])
