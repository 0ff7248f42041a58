#!/usr/bin/env python3
"""Reads Rec monitor records (3,628 bytes each) as a client would, from the record's description:
the channel (16 bits at 5) and, in the mail request at 312, the host (short string at
312 + 2816) and the SMTP password (short string at 312 + 2560: a length byte, 255 characters).

usage: rec_monitor_record.py FILE...
"""
import struct
import sys

SIZE = 3628
MAIL = 312
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        rec = f.read()
    if len(rec) != SIZE:
        print("bad size %d" % len(rec))
        continue
    (channel,) = struct.unpack_from("<H", rec, 5)
    host = rec[MAIL + 2817:MAIL + 2817 + rec[MAIL + 2816]].decode("cp1250")
    pw = rec[MAIL + 2560:MAIL + 2560 + 256]
    print("channel %d host %s password-length %d password-bytes %d"
          % (channel, host, pw[0], sum(1 for b in pw[1:] if b)))
