#!/usr/bin/env python3
"""A desktop client of the server's command protocol, written from its description: CR LF lines in
Windows-1250, decimal size lines before blocks, zlib streams for the compressed blocks.

  client_peer.py PORT KEYRECORD DAYFOLDER DAY OUT

Logs in with the key record (32 hex digits), walks the WAV images of the day file
DAYFOLDER/Rec_yyyy_mm_dd.K6Q by their RIFF headers, fetches each through "FILE" and compares it
with its own read of the file, writes the last one to OUT, inflates "~~%STEXRD" and prints one
line per check."""
import socket
import struct
import sys
import zlib


class Peer:
    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=5)
        self.buf = b""

    def send_line(self, text):
        self.s.sendall(text.encode("cp1250") + b"\r\n")

    def _fill(self):
        chunk = self.s.recv(65536)
        if not chunk:
            raise EOFError("closed")
        self.buf += chunk

    def line(self):
        while b"\r\n" not in self.buf:
            self._fill()
        text, self.buf = self.buf.split(b"\r\n", 1)
        return text.decode("cp1250")

    def raw(self, n):
        while len(self.buf) < n:
            self._fill()
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def block(self):
        return self.raw(int(self.line()))


def main():
    port, key, folder, day, out = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
    name = "%s/Rec_%s_%s_%s.K6Q" % (folder, day[0:4], day[4:6], day[6:8])
    data = open(name, "rb").read()
    p = Peer(port)
    p.send_line("USER" + key)
    print("login", p.line())
    at, images = 0, 0
    while at + 8 <= len(data):
        magic, size = struct.unpack_from("<4sI", data, at)
        if magic != b"RIFF":
            break
        p.send_line("FILE%s%08X%08X" % (day, at, size))
        got = p.block()
        print("image", images, "equal" if got == data[at:at + size] else "differs")
        open(out, "wb").write(got)
        at += size  # the RIFF field of a stored image holds its whole length
        images += 1
    p.send_line("~~%STEXRD")
    state = zlib.decompress(p.block())
    print("state", len(state))
    p.send_line("~~K6PROT")
    print("protocol", p.line())


if __name__ == "__main__":
    main()
