#!/usr/bin/env python3
"""Frames for the RAW monitor's outside reference.

Writes the same Ethernet frames twice: as a pcap file (link type 1) for tshark, and as a plain
list for the test, which puts them into the RAW feed: for each frame a little-endian 16-bit
length, a byte that is 1 for a frame the unit sent, then the frame. A third file names each frame
and says whether it was cut inside a header, one line a frame: "name<TAB>cut".

usage: raw_frames.py PCAP LIST NAMES
"""
import struct
import sys

MAC_A = bytes.fromhex("00163EA1B2C3")
MAC_B = bytes.fromhex("0A0B0C0D0E0F")


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(struct.unpack("!%dH" % (len(data) // 2), data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return (~s) & 0xFFFF


def ipv4(src, dst, proto, payload, ident=1):
    total = 20 + len(payload)
    head = struct.pack("!BBHHHBBH4s4s", 0x45, 0, total, ident, 0, 64, proto, 0,
                       bytes(map(int, src.split("."))), bytes(map(int, dst.split("."))))
    head = head[:10] + struct.pack("!H", checksum(head)) + head[12:]
    return head + payload


def udp(sport, dport, payload):
    return struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload


def tcp(sport, dport, payload, flags=0x18):
    return struct.pack("!HHIIBBHHH", sport, dport, 1000, 2000, 5 << 4, flags, 8192, 0, 0) + payload


def rtp(byte1, seq=1, ts=160, ssrc=0x11223344, size=160):
    return struct.pack("!BBHII", 0x80, byte1, seq, ts, ssrc) + bytes([0xD5]) * size


def eth(ethertype, payload, dst=MAC_B, src=MAC_A):
    return dst + src + struct.pack("!H", ethertype) + payload


def vlan(pcp, vid, inner_type, payload):
    return eth(0x8100, struct.pack("!HH", (pcp << 13) | vid, inner_type) + payload)


def pad60(frame):
    return frame + b"\0" * max(0, 60 - len(frame))


SIP_INVITE = (b"INVITE sip:200@10.0.0.2 SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1:5060\r\n"
              b"Call-ID: 1@10.0.0.1\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n")
SIP_OK = b"SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\nContent-Length: 0\r\n\r\n"


def frames():
    out = []

    def add(name, frame, tx=False, cut=False):
        out.append((name, frame, tx, cut))

    add("udp-sip", eth(0x0800, ipv4("10.0.0.1", "10.0.0.2", 17, udp(5060, 5060, SIP_INVITE))))
    add("udp-sip-reply", eth(0x0800, ipv4("10.0.0.2", "10.0.0.1", 17, udp(5060, 5060, SIP_OK))), tx=True)
    add("rtp-pcma-marker", eth(0x0800, ipv4("10.0.0.1", "10.0.0.2", 17, udp(40000, 40002, rtp(0x88)))))
    add("rtp-pcmu", eth(0x0800, ipv4("10.0.0.2", "10.0.0.1", 17, udp(40002, 40000, rtp(0x00, seq=7)))), tx=True)
    add("rtp-g729", eth(0x0800, ipv4("10.0.0.1", "10.0.0.2", 17, udp(40010, 40012, rtp(18, size=20)))))
    add("rtp-gsm", eth(0x0800, ipv4("10.0.0.1", "10.0.0.2", 17, udp(40020, 40022, rtp(3, size=33)))))
    add("udp-plain", eth(0x0800, ipv4("192.168.1.10", "192.168.1.255", 17, udp(137, 137, b"\x12\x34" * 25))))
    add("tcp-sip", eth(0x0800, ipv4("10.0.0.1", "10.0.0.2", 6, tcp(5060, 5060, SIP_INVITE))))
    add("tcp-http", eth(0x0800, ipv4("10.0.0.3", "10.0.0.4", 6, tcp(51000, 80, b"GET / HTTP/1.1\r\n\r\n"))))
    add("tcp-syn", pad60(eth(0x0800, ipv4("10.0.0.3", "10.0.0.4", 6, tcp(51001, 443, b"", flags=0x02)))))
    icmp = struct.pack("!BBHHH", 8, 0, 0, 1, 1) + b"abcdefgh"
    icmp = icmp[:2] + struct.pack("!H", checksum(icmp)) + icmp[4:]
    add("icmp", eth(0x0800, ipv4("10.0.0.1", "10.0.0.9", 1, icmp)))
    arp = struct.pack("!HHBBH6s4s6s4s", 1, 0x0800, 6, 4, 1, MAC_A, bytes([10, 0, 0, 1]), b"\0" * 6,
                      bytes([10, 0, 0, 2]))
    add("arp", pad60(eth(0x0806, arp)))
    ip6 = struct.pack("!IHBB16s16s", 0x60000000, 8 + 4, 17, 64, b"\xfe\x80" + b"\0" * 13 + b"\x01",
                      b"\xfe\x80" + b"\0" * 13 + b"\x02") + udp(1000, 2000, b"ping")
    add("ipv6", eth(0x86DD, ip6))
    add("vlan-rtp", vlan(5, 100, 0x0800, ipv4("10.1.0.1", "10.1.0.2", 17, udp(41000, 41002, rtp(0x08)))))
    add("vlan-sip", vlan(3, 4094, 0x0800, ipv4("10.1.0.2", "10.1.0.1", 17, udp(5060, 5060, SIP_OK))), tx=True)
    add("vlan-arp", pad60(vlan(7, 20, 0x0806, arp)))
    add("padded-udp", pad60(eth(0x0800, ipv4("10.0.0.5", "10.0.0.6", 17, udp(7000, 7001, b"ab")))))
    llc = struct.pack("!H", 3 + 38) + b"\x42\x42\x03" + b"\0" * 38
    add("ieee8023", MAC_B + MAC_A + llc)
    add("jumbo-udp", eth(0x0800, ipv4("10.0.0.7", "10.0.0.8", 17, udp(9000, 9001, bytes(range(256)) * 11))))
    full = eth(0x0800, ipv4("10.0.0.1", "10.0.0.2", 17, udp(40000, 40002, rtp(0x88))))
    add("cut-ethernet", full[:10], cut=True)
    add("cut-ipv4", full[:14 + 12], cut=True)
    add("cut-udp-ports", full[:14 + 20 + 2], cut=True)
    add("cut-udp-length", full[:14 + 20 + 6], cut=True)
    tfull = eth(0x0800, ipv4("10.0.0.3", "10.0.0.4", 6, tcp(51000, 80, b"GET / HTTP/1.1\r\n\r\n")))
    add("cut-tcp", tfull[:14 + 20 + 10], cut=True)
    vfull = vlan(5, 100, 0x0800, ipv4("10.1.0.1", "10.1.0.2", 17, udp(41000, 41002, rtp(0x08))))
    add("cut-vlan", vfull[:15], cut=True)
    add("cut-vlan-ipv4", vfull[:18 + 8], cut=True)
    return out


def main():
    pcap, listing, names = sys.argv[1:4]
    all_frames = frames()
    with open(pcap, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for i, (_, frame, _, _) in enumerate(all_frames):
            f.write(struct.pack("<IIII", 1700000000 + i, 0, len(frame), len(frame)))
            f.write(frame)
    with open(listing, "wb") as f:
        for _, frame, tx, _ in all_frames:
            f.write(struct.pack("<HB", len(frame), 1 if tx else 0))
            f.write(frame)
    with open(names, "w") as f:
        for name, _, _, cut in all_frames:
            f.write("%s\t%d\n" % (name, 1 if cut else 0))


if __name__ == "__main__":
    main()
