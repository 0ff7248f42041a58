#!/usr/bin/env python3
# The reference reading of a USB K6 module's stream, written from the stream's description apart
# from the server's code: the bytes of each read are shared out to the module's rings by its kind
# ('N' and 'P' by header bytes, 'O' by address and data pairs, with the card port switches), and
# after each read the rings are cut into frames. Prints the frames in the order
# they were cut, one line each ("F ring channel hex"), then the counters ("C bytes sync resync
# frame-errors commands buffer-full").
#
#   usb_cutter.py KIND BASE PORTS READS_FILE
# READS_FILE holds the reads one after the other, each as a 4-byte little-endian length and the
# bytes. BASE is (module - 1) * 32; PORTS has bit k-1 set for each card k with its own sub-streams.
import struct
import sys

SYNC = 0xD5
RING_SIZE = 65536
SUB_SIZE = 4096
MODULE_COMMANDS = {0x1D, 0x51, 0x53, 0x54, 0x55, 0x56, 0x58, 0x59} | set(range(0x98, 0xA0))


def length_of(command):
    """'long' when a count byte follows, 'short' for three bytes, None for any other command."""
    top = command >> 4
    if top in (1, 5, 10):
        return 'long'
    if top == 9:
        return 'short'
    return None


class Stream:
    def __init__(self, kind, base, ports):
        self.kind, self.base, self.ports = kind, base, ports
        self.rings = [[] for _ in range(5)]
        self.subs = [[] for _ in range(16)]
        self.in_header = False
        self.flags = 0
        self.left = 0
        self.address = None
        self.frames = []
        self.c = dict(bytes=0, sync=0, resync=0, frameErrors=0, commands=0, bufferFull=0)

    def put(self, buf, size, b):
        if len(buf) >= size:
            self.c['bufferFull'] += 1
        else:
            buf.append(b)
            self.c['bytes'] += 1

    def feed(self, data):
        if self.kind in 'NP':
            for b in data:
                if not self.in_header:
                    if b & 0xA0 != 0xA0:
                        self.c['sync'] += 1
                        continue
                    self.flags = b & 0x1F
                    self.left = bin(self.flags & 0x0F).count('1')
                    self.in_header = self.flags != 0
                    continue
                if self.left == 0:
                    self.put(self.rings[4], RING_SIZE, b)
                    self.in_header = False
                    continue
                if self.kind == 'P':
                    card = 1
                else:
                    for card, bit in ((1, 8), (2, 4), (3, 2), (4, 1)):
                        if self.flags & bit:
                            self.flags &= ~bit
                            break
                self.put(self.rings[card - 1], RING_SIZE, b)
                self.left -= 1
                if self.left == 0:
                    self.in_header = False
        elif self.kind == 'O':
            for b in data:
                if self.address is None:
                    if b < 32 or b == 255:
                        self.address = b
                    else:
                        self.c['sync'] += 1
                    continue
                a, self.address = self.address, None
                if a == 255:
                    self.put(self.rings[4], RING_SIZE, b)
                    continue
                card = a // 8 + 1
                if self.ports & (1 << (card - 1)):
                    self.put(self.subs[(card - 1) * 4 + (a % 8) // 2], SUB_SIZE, b)
                else:
                    self.put(self.rings[card - 1], RING_SIZE, b)

    @staticmethod
    def to_sync(buf):
        i = 0
        while i < len(buf) and buf[i] != SYNC:
            i += 1
        del buf[:i]

    def sub_frames(self, card, k):
        sub, ring = self.subs[(card - 1) * 4 + k], self.rings[card - 1]
        while len(sub) > 2:
            self.to_sync(sub)
            if len(sub) <= 2:
                break
            kind = length_of(sub[2])
            if kind is None:
                self.c['resync'] += 1
                del sub[:1]
                continue
            if kind == 'long':
                if len(sub) < 4:
                    return
                n = sub[3] + 4
            else:
                n = 3
            if len(sub) < n:
                return
            frame = list(sub[:n])
            frame[1] = (frame[1] + 2 * k) & 0xFF
            del sub[:n]
            if len(ring) + n > RING_SIZE:
                self.c['bufferFull'] += 1
            else:
                ring.extend(frame)

    def cut(self):
        if self.kind == 'O':
            for card in range(1, 5):
                if self.ports & (1 << (card - 1)):
                    for k in range(4):
                        self.sub_frames(card, k)
        for ring in self.rings:
            self.to_sync(ring)
        for number, ring in enumerate(self.rings, 1):
            while len(ring) > 2:
                if ring[0] != SYNC:
                    self.c['resync'] += 1
                    self.to_sync(ring)
                    continue
                command = ring[2]
                kind = length_of(command)
                if kind is None:
                    self.c['resync'] += 1
                    del ring[:1]
                    self.to_sync(ring)
                    continue
                if kind == 'long':
                    if len(ring) < 4:
                        break
                    n = ring[3] + 4
                else:
                    n = 3
                if len(ring) < n:
                    break
                frame = ring[:n]
                del ring[:n]
                self.c['commands'] += 1
                channel = 0
                if number != 5:
                    ch = frame[1] + self.base + (number - 1) * 8 + 1
                    take = ch <= self.base + 32 or command in MODULE_COMMANDS
                    if ch <= self.base + 32:
                        channel = ch
                else:
                    take = command in MODULE_COMMANDS
                if take:
                    self.frames.append([number, channel, bytes(frame).hex()])
                else:
                    self.c['frameErrors'] += 1
                if ring and ring[0] != SYNC:
                    self.c['frameErrors'] += 1
                    self.to_sync(ring)


def main():
    kind, base, ports, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    data = open(path, 'rb').read()
    s = Stream(kind, base, ports)
    at = 0
    while at + 4 <= len(data):
        (n,) = struct.unpack_from('<I', data, at)
        at += 4
        s.feed(data[at:at + n])
        at += n
        s.cut()
    lines = ['F %d %d %s' % tuple(f) for f in s.frames]
    c = s.c
    lines.append('C %d %d %d %d %d %d' % (c['bytes'], c['sync'], c['resync'], c['frameErrors'],
                                          c['commands'], c['bufferFull']))
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
