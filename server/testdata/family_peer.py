#!/usr/bin/env python3
"""A desktop client for the account, CTI, listening and day-file commands, written from the
protocol's description: CR LF lines in Windows-1250, decimal size lines before blocks, records
read with struct at their documented offsets.

  family_peer.py accounts PORT KEYRECORD          reads slots 0 and 600 with "~~ACCSREAD"
  family_peer.py tapi PORT KEYRECORD              reads "TAPITEST" and "TAPIINFO"
  family_peer.py slices PORT KEYRECORD FILE DAY   fetches slices with "K6RECGET", compares them
                                                  with its own seek and read of FILE
  family_peer.py spy PORT KEYRECORD CHANNEL OUT   listens to a channel for about two seconds and
                                                  writes the blocks as a WAV file (GSM 6.10, WAV49)

Prints one line per check."""
import os
import struct
import sys
import time

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import client_peer  # noqa: E402  the protocol's lines and blocks


class Peer(client_peer.Peer):
    def login(self, key):
        self.send_line("USER" + key)
        print("login", self.line())


def short_string(data, at, size):
    n = min(data[at], size)
    return data[at + 1:at + 1 + n].decode("cp1250")


def run_accounts(peer):
    peer.send_line("~~ACCSREAD0")
    size = peer.line()
    rec = peer.raw(int(size))
    print("size", size)
    print("key", rec[0:16].hex().upper())
    print("login", short_string(rec, 16, 16))
    print("haslo length", rec[33], "bytes", sum(rec[34:50]))
    enabled, remote = rec[50], rec[53]
    print("enabled", enabled, "remote", remote)
    print("konfadm", rec[3674])  # KonfAdm: five bytes before KParvo at 3679
    print("group0", short_string(rec, 3680, 16), "group1", short_string(rec, 3697, 16))
    peer.send_line("~~ACCSREAD600")
    size = peer.line()
    rec = peer.raw(int(size))
    print("slot 600", size, "zeros" if rec == bytes(3931) else "not zeros")


def days_to_text(days):
    # TDateTime: days since 1899-12-30
    secs = round(days * 86400)
    t = time.gmtime(secs - 2209161600)
    return time.strftime("%Y-%m-%d %H:%M:%S", t)


def run_tapi(peer):
    peer.send_line("TAPITEST")
    server, last = struct.unpack("<dd", peer.raw(16))
    print("test", days_to_text(server), days_to_text(last))
    peer.send_line("TAPIINFO")
    info = peer.raw(11280)
    server, last = struct.unpack_from("<dd", info, 0)
    print("info", days_to_text(server), days_to_text(last))
    for n in (1, 256):
        at = 16 + 44 * (n - 1)
        port = short_string(info, at, 8)
        kind = info[at + 9]
        number = short_string(info, at + 10, 16)
        mode, direction, lecturer = struct.unpack_from("<BBI", info, at + 27)
        ontime, = struct.unpack_from("<d", info, at + 33)
        ring, hook, conn = info[at + 41:at + 44]
        print("station", n, port, kind, number, mode, direction, lecturer, days_to_text(ontime),
              ring, hook, conn)


def run_slices(peer, path, day):
    with open(path, "rb") as f:
        data = f.read()
    size = len(data)
    for offset, length in ((0, 1), (0, size), (7, 100), (size - 10, 10), (size - 10, 1000),
                           (70000, 70000)):
        peer.send_line("K6RECGET%s%016X%016X" % (day, offset, length))
        got = peer.block()
        with open(path, "rb") as f:
            f.seek(offset)
            want = f.read(length)
        print("slice", offset, length, "equal" if got == want else "differs", len(got))


def wav49(blocks):
    count = len(blocks) // 65
    fmt = struct.pack("<HHIIHHHH", 0x31, 1, 8000, 1625, 65, 0, 2, 320)
    fact = struct.pack("<I", count * 320)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" +
            struct.pack("<I", 4) + fact + b"data" + struct.pack("<I", len(blocks)) + blocks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def run_spy(peer, channel, out):
    peer.send_line("SPYRUNpy-listener")
    peer.send_line("~d" + channel)
    print("spyrun", peer.line())
    blocks = b""
    deadline = time.time() + 10
    while len(blocks) < 50 * 65 and time.time() < deadline:
        peer.send_line("SPYGETpy-listener")
        size = peer.line()
        if size != "0":
            blocks += peer.raw(int(size))
        time.sleep(0.2)
    print("whole blocks", len(blocks) % 65 == 0, len(blocks) >= 50 * 65)
    # The first blocks may hold the start of the stream: keep the steady part.
    with open(out, "wb") as f:
        f.write(wav49(blocks[10 * 65:]))
    peer.send_line("SPYSTPpy-listener")
    print("spystp", peer.line())


def main():
    mode, port, key = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    peer = Peer(port)
    peer.login(key)
    if mode == "accounts":
        run_accounts(peer)
    elif mode == "tapi":
        run_tapi(peer)
    elif mode == "slices":
        run_slices(peer, sys.argv[4], sys.argv[5])
    elif mode == "spy":
        run_spy(peer, sys.argv[4], sys.argv[5])


if __name__ == "__main__":
    main()
