#!/usr/bin/env python3
"""Checks the recording settings file an installation patched, against the file it shipped.

  check_slots.py ORIGINAL PATCHED BUF PLY REC ARC COM PRG

The six folders must stand as short strings (length byte, Windows-1250 text) at their slots,
each ending in "/"; every other byte, the rest of each slot and the untouched folder slots
(22118, 22374 and the archive slot 23910) included, must be the shipped one. Prints what differs
and ends with status 1, or prints "ok".
"""
import sys

SIZE = 125619
SLOTS = [21350, 21606, 21862, 22630, 22886, 23142]  # buffer, playback, recordings, export, prompts, programs
UNTOUCHED = [22118, 22374, 23910]


def main():
    original = open(sys.argv[1], "rb").read()
    patched = open(sys.argv[2], "rb").read()
    folders = sys.argv[3:9]
    problems = []
    if len(original) != SIZE or len(patched) != SIZE:
        problems.append("sizes %d and %d" % (len(original), len(patched)))
    expected = bytearray(original)
    for slot, folder in zip(SLOTS, folders):
        text = folder.encode("cp1250")
        if not text.endswith(b"/"):
            text += b"/"
        text = text[:255]
        n = patched[slot]
        got = patched[slot + 1:slot + 1 + n]
        if got != text:
            problems.append("slot %d holds %r, not %r" % (slot, got, text))
        expected[slot] = len(text)
        expected[slot + 1:slot + 1 + len(text)] = text
    for slot in UNTOUCHED:
        if patched[slot:slot + 256] != original[slot:slot + 256]:
            problems.append("slot %d was changed" % slot)
    if patched != bytes(expected):
        diff = [i for i in range(min(len(patched), len(expected))) if patched[i] != expected[i]]
        problems.append("%d other bytes differ, the first at %d" % (len(diff), diff[0] if diff else -1))
    print("\n".join(problems) if problems else "ok")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
