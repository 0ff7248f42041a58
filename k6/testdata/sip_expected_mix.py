#!/usr/bin/env python3
"""What a recording of each SIP call in a capture must hold, worked out from tshark's dissection
alone, for the tests: an outside reference, sharing nothing with the server's code.

Usage: sip_expected_mix.py CAPTURE OUTDIR PHONE_IP...

Writes to OUTDIR:
  datagrams.txt  one line per UDP datagram, fields separated by '|':
                 S (SIP) or U (any other), ip.src, udp.srcport, ip.dst, udp.dstport, sip.Method,
                 sip.Status-Code, sip.Call-ID, sdp.media.port, the UDP payload in hex
  calls.txt      one line per call (its first INVITE), fields separated by '|':
                 index, Call-ID, From user, From display name, To user, To display name,
                 "out" when a phone (PHONE_IP) sent the INVITE else "in", samples of audio,
                 "srtp" or "-"
  mixN.alaw      the audio of call N (8,000 A-law samples a second)
  mixN.lin       the same before encoding: the linear sums, 16-bit little-endian
  mixN.tol       per sample the A-law step (16-bit scale) of each stream that sounds there, added
                 up: the server mixes A-law codes through a table that drops each one's half
                 step (and compresses mu-law to A-law first), so near a sum of zero it may be
                 more than a step or two of the result away from the exact sum, never more
                 than this

Each call's audio: every RTP packet (version 2) sent to a media address its SDP named, in capture
order. A stream (an SSRC from one host to another) starts where the call's audio has reached (the first at 0) and goes on by its
own timestamps, so a pause in it is silence. A stream starts again where the call has reached when
it jumps more than 10 minutes ahead, when its numbering starts again (a packet more than 100 behind
the stream's last in sequence, modulo 2^16) and when its clock goes back (a packet later in
sequence with an earlier timestamp than the stream's last); a packet at most 100 behind is a late
one and keeps its place. Comfort noise (payload type 13) and the types the SDP names
telephone-event or CN are no audio; another codec, and everything of a call whose SDP offers
RTP/SAVP(F), is silence. Each packet is turned into linear samples by the G.711 rules (tables of
this script's own), the streams are summed, clipped to 16 bits and encoded in A-law again.
"""
import os
import struct
import subprocess
import sys

FIELDS = ["ip.src", "udp.srcport", "ip.dst", "udp.dstport", "sip.Method", "sip.Status-Code",
          "sip.Call-ID", "sip.from.user", "sip.from.display.info", "sip.to.user", "sip.to.display.info",
          "sdp.media.port", "sdp.media.proto", "sdp.mime.type", "sdp.media.format", "rtp.version",
          "rtp.p_type", "rtp.seq", "rtp.timestamp", "rtp.ssrc", "rtp.payload", "srtp.enc_payload",
          "udp.payload"]
GAP_BOUND = 10 * 60 * 8000
MISORDER = 100


def alaw_to_linear(a):
    """G.711 A-law: even bits inverted, sign bit set for positive values."""
    a ^= 0x55
    seg = (a >> 4) & 7
    mant = a & 15
    mag = (mant << 4) + 8 if seg == 0 else ((mant << 4) + 0x108) << (seg - 1)
    return mag if a & 0x80 else -mag


def ulaw_to_linear(u):
    """G.711 mu-law: all bits inverted, biased by 132 (in 14-bit units of 1/4 the 16-bit scale)."""
    u = ~u & 0xFF
    seg = (u >> 4) & 7
    mag = (((u & 15) << 3) + 0x84) << seg
    mag -= 0x84
    return -mag if u & 0x80 else mag


def linear_to_alaw(x):
    sign = 0x80 if x >= 0 else 0x00
    mag = x if x >= 0 else -x - 1
    mag = min(mag, 32767) >> 3  # 13 bits
    if mag < 32:
        code = mag >> 1
    else:
        seg = 1
        while seg < 7 and mag >= (64 << (seg - 1)):
            seg += 1
        code = (seg << 4) | ((mag >> seg) & 15)
    return (code | sign) ^ 0x55


ALAW = [alaw_to_linear(i) for i in range(256)]
ULAW = [ulaw_to_linear(i) for i in range(256)]


def alaw_step(x):
    """The A-law quantisation step at linear magnitude x (16-bit scale)."""
    x = min(abs(x), 32767)
    seg = 0
    while seg < 7 and x >= (512 << seg):
        seg += 1
    return 16 << seg


def signed32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def field_list(v):
    return [x for x in v.split(";") if x] if v else []


def unquote(v):
    """A display name as the call shows it: without its quotes, an unquoted one without blanks."""
    v = v.strip()
    return v[1:-1] if len(v) >= 2 and v[0] == '"' and v[-1] == '"' else v


def main():
    capture, out, phones = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    os.makedirs(out, exist_ok=True)
    args = ["tshark", "-r", capture, "-o", "rtp.heuristic_rtp:TRUE", "-Y", "udp", "-T", "fields",
            "-E", "separator=|", "-E", "occurrence=a", "-E", "aggregator=;"]
    for f in FIELDS:
        args += ["-e", f]
    rows = subprocess.run(args, check=True, capture_output=True, text=True).stdout.splitlines()

    calls = []       # in order of their first INVITE
    by_id = {}
    media = {}       # (ip, port) -> call
    datagrams = []
    for line in rows:
        v = dict(zip(FIELDS, line.split("|")))
        sip = bool(v["sip.Method"] or v["sip.Status-Code"])
        datagrams.append("|".join(["S" if sip else "U", v["ip.src"], v["udp.srcport"], v["ip.dst"],
                                   v["udp.dstport"], v["sip.Method"], v["sip.Status-Code"],
                                   v["sip.Call-ID"], field_list(v["sdp.media.port"])[0]
                                   if v["sdp.media.port"] else "", v["udp.payload"].replace(":", "")]))
        if sip:
            cid = v["sip.Call-ID"]
            c = by_id.get(cid)
            if c is None and v["sip.Method"] == "INVITE":
                c = {"id": cid, "from": v["sip.from.user"], "fromName": unquote(v["sip.from.display.info"]),
                     "to": v["sip.to.user"], "toName": unquote(v["sip.to.display.info"]),
                     "dir": "out" if v["ip.src"] in phones else "in", "srtp": False,
                     "skip": {13}, "packets": []}
                by_id[cid] = c
                calls.append(c)
            if c is None:
                continue
            for port in field_list(v["sdp.media.port"]):
                media[(v["ip.src"], int(port))] = c
            if any("SAVP" in p for p in field_list(v["sdp.media.proto"])):
                c["srtp"] = True
            # rtpmap: the encoding names and their payload types, in the same order
            for name, fmt in zip(field_list(v["sdp.mime.type"]), field_list(v["sdp.media.format"])):
                if name.lower() in ("telephone-event", "cn"):
                    for word in fmt.split():
                        if word.isdigit():
                            c["skip"].add(int(word))
            continue
        if v["rtp.version"] != "2" or not v["rtp.p_type"]:
            continue
        c = media.get((v["ip.dst"], int(v["udp.dstport"])))
        if c is not None:
            # A stream is its SSRC between two hosts (some user agents give both directions one SSRC).
            stream = (int(v["rtp.ssrc"], 0), v["ip.src"], v["ip.dst"])
            # tshark shows the payload of a stream its SDP encrypts as SRTP's
            payload = v["rtp.payload"] or v["srtp.enc_payload"]
            c["packets"].append((int(v["rtp.p_type"]), int(v["rtp.seq"]), int(v["rtp.timestamp"]), stream,
                                 bytes.fromhex(payload.replace(":", ""))))

    with open(os.path.join(out, "datagrams.txt"), "w") as f:
        f.write("\n".join(datagrams) + "\n")
    lines = []
    for n, c in enumerate(calls):
        total, tol = [], []
        reach = 0
        streams = {}
        last = {}  # stream -> (sequence number, timestamp) of its last packet that was not late
        for pt, seq, stamp, ssrc, payload in c["packets"]:
            late = again = False
            if ssrc in last:
                behind = (last[ssrc][0] - seq) & 0xFFFF
                ahead = 0 < (seq - last[ssrc][0]) & 0xFFFF < 0x8000
                late = 0 < behind <= MISORDER
                again = MISORDER < behind < 0x8000 or (ahead and signed32(stamp - last[ssrc][1]) < 0)
            if not late:
                last[ssrc] = (seq, stamp)
            if pt in c["skip"]:
                continue
            if ssrc not in streams:
                streams[ssrc] = (stamp, reach)
            base_stamp, base_pos = streams[ssrc]
            pos = base_pos + signed32(stamp - base_stamp)
            if again or pos < 0 or pos > reach + GAP_BOUND:
                streams[ssrc] = (stamp, reach)
                pos = reach
            if c["srtp"] or pt not in (0, 8):
                samples = [0] * len(payload)
            else:
                table = ULAW if pt == 0 else ALAW
                samples = [table[b] for b in payload]
            end = pos + len(samples)
            if len(total) < end:
                total.extend([0] * (end - len(total)))
                tol.extend([0] * (end - len(tol)))
            for k, s in enumerate(samples):
                total[pos + k] += s
                tol[pos + k] += alaw_step(s)
            reach = max(reach, end)
        clipped = [max(-32768, min(32767, s)) for s in total]
        mix = bytes(linear_to_alaw(s) for s in clipped)
        with open(os.path.join(out, "mix%d.alaw" % n), "wb") as f:
            f.write(mix)
        with open(os.path.join(out, "mix%d.lin" % n), "wb") as f:
            f.write(b"".join(struct.pack("<h", s) for s in clipped))
        with open(os.path.join(out, "mix%d.tol" % n), "wb") as f:
            f.write(b"".join(struct.pack("<H", min(t, 65535)) for t in tol))
        lines.append("|".join([str(n), c["id"], c["from"], c["fromName"], c["to"], c["toName"], c["dir"],
                               str(len(mix)), "srtp" if c["srtp"] else "-"]))
    with open(os.path.join(out, "calls.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
