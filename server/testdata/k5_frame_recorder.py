#!/usr/bin/env python3
"""A K5 recorder's serial end for the relay tests, written from the command frame's description.

Usage: k5_frame_recorder.py DEVICE FRAMES REPLY_LEN

Opens the device (one end of a socat pseudo-terminal pair), prints READY, and takes FRAMES
command frames. Each
frame is 0xD5, frame byte 1, command, data length, the data, a sequence byte and a checksum that
is 0x55 plus the sum of every earlier byte, modulo 256. For each frame it prints

  FRAME <b1> <command> <length> <data hex> <sequence> OK|BADSUM

and, when the checksum holds, answers with 0xD5, the same frame byte 1, the command with bit 7
set, REPLY_LEN, REPLY_LEN data bytes (3 * i + 1), its own sequence byte and the checksum.
"""
import os
import signal
import sys
import termios
import tty


def checksum(data):
    return (0x55 + sum(data)) & 0xFF


def read_exact(fd, n):
    out = b""
    while len(out) < n:
        piece = os.read(fd, n - len(out))
        if not piece:
            raise EOFError
        out += piece
    return out


def main():
    device, frames, reply_len = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    signal.alarm(20)  # a test that sends nothing does not keep the recorder waiting
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    termios.tcflush(fd, termios.TCIOFLUSH)
    print("READY", flush=True)
    sequence = 0x40
    for _ in range(frames):
        while read_exact(fd, 1) != b"\xd5":
            pass
        head = read_exact(fd, 3)
        b1, command, length = head[0], head[1], head[2]
        data = read_exact(fd, length)
        seq, chk = read_exact(fd, 2)
        good = checksum(b"\xd5" + head + data + bytes([seq])) == chk
        print("FRAME %d %d %d %s %d %s" % (b1, command, length, data.hex(), seq,
                                          "OK" if good else "BADSUM"), flush=True)
        if not good:
            continue
        body = bytes([0xD5, b1, command | 0x80, reply_len]) + bytes(
            (3 * i + 1) & 0xFF for i in range(reply_len)) + bytes([sequence])
        os.write(fd, body + bytes([checksum(body)]))
        sequence = (sequence + 1) & 0xFF
    os.close(fd)


if __name__ == "__main__":
    main()
