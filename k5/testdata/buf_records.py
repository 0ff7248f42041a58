#!/usr/bin/env python3
"""Prints each 32-byte record of a Buf_*.K5PP raw record file as one line of hex."""
import sys

with open(sys.argv[1], "rb") as f:
    data = f.read()
if len(data) % 32:
    sys.exit("length %d is no whole number of records" % len(data))
for i in range(0, len(data), 32):
    print(data[i:i + 32].hex())
