"""Reads 512-byte call records built by the channel scripts with struct, from the record's
description alone (field offsets of the call record), apart from the C++ code.

Usage: script_records.py FILE
FILE holds whole records one after another. Prints one line per record:
kind|line|line name|subscriber|number|account|duration|tariff name|note|person
with the texts decoded from Windows-1250.
"""
import struct
import sys


def pstr(rec, offset, capacity):
    n = min(rec[offset], capacity)
    return rec[offset + 1:offset + 1 + n].decode("cp1250")


def main():
    data = open(sys.argv[1], "rb").read()
    for i in range(0, len(data) - 511, 512):
        r = data[i:i + 512]
        kind, = struct.unpack_from("<B", r, 22)
        line, = struct.unpack_from("<B", r, 33)
        duration, = struct.unpack_from("<H", r, 134)
        fields = [str(kind), str(line), pstr(r, 34, 16), pstr(r, 51, 16), pstr(r, 68, 31),
                  pstr(r, 100, 16), str(duration), pstr(r, 160, 16), pstr(r, 178, 32),
                  pstr(r, 255, 16)]
        print("|".join(fields))


if __name__ == "__main__":
    main()
