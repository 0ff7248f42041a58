#!/usr/bin/env python3
"""Builds K5AT memory-card roots for the card launcher's tests, from the card format alone.

  make_card.py FOLDER KIND

KIND: "none" (no header file), "short" (19 header bytes), "foreign" (another format mark),
"nodata" (recordings recorded, no data file), "empty" (Sec_st == Sec_wr), "recordings".
The header is 20 bytes: the 8-character mark, then Sec_al, Sec_st and Sec_wr, little-endian.
"""
import os
import struct
import sys


def header(mark, sec_st, sec_wr):
    return mark + struct.pack("<III", 3862528, sec_st, sec_wr)


def main():
    folder, kind = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    files = {}
    if kind == "short":
        files["K5AT_FS.FSX"] = header(b"K5ATFxFs", 1505, 1505)[:19]
    elif kind == "foreign":
        files["K5AT_FS.FSX"] = header(b"K5ATFxFS", 1505, 2000)
        files["K5AT_DT.FSX"] = b""
    elif kind == "nodata":
        files["K5AT_FS.FSX"] = header(b"K5ATFxFs", 1505, 2000)
    elif kind == "empty":
        files["K5AT_FS.FSX"] = header(b"K5ATFxFs", 1505, 1505)
        files["K5AT_DT.FSX"] = bytes(512)
    elif kind == "recordings":
        files["K5AT_FS.FSX"] = header(b"K5ATFxFs", 1505, 2000) + bytes(492)
        files["K5AT_DT.FSX"] = bytes(512 * 495)
    elif kind != "none":
        raise SystemExit("unknown kind " + kind)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
