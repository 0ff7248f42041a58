#!/usr/bin/env python3
"""Records the SIP calls of k6/testdata/sipcalls/: SIPp peers on loopback signal, an RTP sender of
this script's own plays sox-made audio between the media ports the SDP names, dumpcap records it.

Usage: sip_calls.py OUTDIR [NAME...]   (all calls when no name is given)

The recorded phone is 127.0.0.1 (user 101), the other party 127.0.0.2; SIP on port 5060 of both.
The captures are made once and kept in the tree (OUTDIR/NAME.pcapng); the tests read them with
tshark. Needs sipp (sip-tester), dumpcap and tshark (tshark), sox. Takes about a minute and a half
(the 30 s hold is played in real time).
"""
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

PHONE, OTHER = "127.0.0.1", "127.0.0.2"
SIP_PORT = 5060
PACKET_MS = 20
SAMPLES = 160

# ---- SIPp scenarios, built from steps

HEAD = '<?xml version="1.0" encoding="ISO-8859-1" ?>\n<!DOCTYPE scenario SYSTEM "sipp.dtd">\n'


def sdp(port, pts, profile="RTP/AVP", extra=()):
    lines = ["v=0", "o=- 1 1 IN IP4 [local_ip]", "s=-", "c=IN IP4 [media_ip]", "t=0 0",
             "m=audio %d %s %s" % (port, profile, " ".join(str(p) for p in pts))]
    names = {0: "PCMU/8000", 8: "PCMA/8000", 13: "CN/8000"}
    for p in pts:
        lines.append("a=rtpmap:%d %s" % (p, names.get(p, "telephone-event/8000")))
    lines += list(extra)
    return "\n".join(lines)


def request(method, cseq, frm, to, body=None, dialog=True, extra=()):
    text = ["%s sip:[service]@[remote_ip]:[remote_port] SIP/2.0" % method,
            "Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]",
            "From: %s;tag=[pid]SIPpTag00[call_number]" % frm,
            "To: %s%s" % (to, "[peer_tag_param]" if dialog else ""),
            "Call-ID: [call_id]",
            "CSeq: %d %s" % (cseq, method.split()[0]),
            "Contact: <sip:[local_ip]:[local_port]>",
            "Max-Forwards: 70"] + list(extra)
    if body:
        text += ["Content-Type: application/sdp", "Content-Length: [len]", "", body]
    else:
        text += ["Content-Length: 0", ""]
    return "\n".join(text)


def response(code, reason, body=None, to_tag=True):
    text = ["SIP/2.0 %d %s" % (code, reason), "[last_Via:]", "[last_From:]",
            "[last_To:]" + (";tag=[pid]SIPpTag01[call_number]" if to_tag else ""),
            "[last_Call-ID:]", "[last_CSeq:]", "Contact: <sip:[local_ip]:[local_port]>"]
    if body:
        text += ["Content-Type: application/sdp", "Content-Length: [len]", "", body]
    else:
        text += ["Content-Length: 0", ""]
    return "\n".join(text)


def send(text, retrans=False):
    return '  <send%s><![CDATA[\n%s\n]]></send>\n' % (' retrans="500"' if retrans else "", text)


def recv_response(code, optional=False):
    return '  <recv response="%d"%s/>\n' % (code, ' optional="true"' if optional else "")


def recv_request(method):
    return '  <recv request="%s"/>\n' % method


class Uac:
    """The calling side: INVITEs with their answers and ACKs, flags for the RTP sender, BYE."""

    def __init__(self, frm, to):
        self.frm, self.to, self.xml, self.cseq = frm, to, "", 0

    def invite(self, body, final=200, provisional=(100, 180), extra=(), dialog=False):
        self.cseq += 1
        self.xml += send(request("INVITE", self.cseq, self.frm, self.to, body, dialog, extra), True)
        for p in provisional:
            self.xml += recv_response(p, optional=True)
        self.xml += recv_response(final)
        # A 2xx is acknowledged end to end, a failure within its transaction: both reach the phone.
        self.xml += send(request("ACK", self.cseq, self.frm, self.to, dialog=True))

    def flag(self, path):
        self.xml += '  <nop><action><exec command="touch %s"/></action></nop>\n' % path

    def pause(self, ms):
        self.xml += '  <pause milliseconds="%d"/>\n' % ms

    def bye(self):
        self.cseq += 1
        self.xml += send(request("BYE", self.cseq, self.frm, self.to), True)
        self.xml += recv_response(200)

    def text(self):
        return HEAD + '<scenario name="uac">\n' + self.xml + "</scenario>\n"


class Uas:
    def __init__(self):
        self.xml = ""

    def answer(self, body, codes=(180,)):
        self.xml += recv_request("INVITE")
        for c in codes:
            self.xml += send(response(c, {100: "Trying", 180: "Ringing"}[c]))
        self.xml += send(response(200, "OK", body), True)
        self.xml += recv_request("ACK")

    def refuse(self, code, reason):
        self.xml += recv_request("INVITE")
        self.xml += send(response(code, reason))
        self.xml += recv_request("ACK")

    def bye(self):
        self.xml += recv_request("BYE")
        self.xml += send(response(200, "OK", to_tag=False))

    def text(self):
        return HEAD + '<scenario name="uas">\n' + self.xml + "</scenario>\n"


# ---- RTP

class Stream:
    """One RTP stream from src to dst: 20 ms packets of `audio` from tick `start` for `count` ticks
    (size bytes each, 160 samples apart), with a random SSRC, sequence number and clock."""

    def __init__(self, src, dst, audio, pt=8, start=0, count=0, size=SAMPLES):
        self.src, self.dst, self.audio, self.pt = src, dst, audio, pt
        self.start, self.count, self.size = start, count, size
        self.ssrc = random.getrandbits(32)
        self.seq = random.getrandbits(16)
        self.stamp = random.getrandbits(32)

    def raw(self, pt, marker, stamp, body):
        head = struct.pack("!BBHII", 0x80, (0x80 if marker else 0) | pt, self.seq & 0xFFFF,
                           stamp & 0xFFFFFFFF, self.ssrc)
        self.seq += 1
        return head + body

    def packet(self, k):
        return self.raw(self.pt, k == 0, self.stamp, self.audio[k * SAMPLES:k * SAMPLES + self.size])


def play(streams, sockets, extra=()):
    """Sends the streams tick by tick in real time, each clock running on by 160 samples a tick;
    extra: (tick, src, dst, bytes) sent as they are."""
    ticks = max([s.start + s.count for s in streams] + [t + 1 for t, _, _, _ in extra] + [0])
    t0 = time.monotonic()
    for tick in range(ticks):
        delay = t0 + tick * PACKET_MS / 1000.0 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        for t, src, dst, data in extra:
            if t == tick:
                sockets[src].sendto(data, dst)
        for s in streams:
            k = tick - s.start
            if 0 <= k < s.count:
                sockets[s.src].sendto(s.packet(k), s.dst)
                s.stamp += SAMPLES


def open_sockets(addresses):
    out = {}
    for a in addresses:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        sock.bind(a)
        out[a] = sock
    return out


def tone(work, name, enc, spec):
    path = os.path.join(work, name)
    subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-e", enc, "-t", "raw", path, "synth"] + spec,
                   check=True)
    return open(path, "rb").read()


# ---- running one call

class Run:
    def __init__(self, work, name):
        self.work, self.name, self.n = work, name, 0

    def sipp(self, uac, uas, uac_ip=OTHER, uas_ip=PHONE, service="101", cid="%u-%p@%s"):
        self.n += 1
        ua = os.path.join(self.work, "uac%d.xml" % self.n)
        us = os.path.join(self.work, "uas%d.xml" % self.n)
        open(ua, "w").write(uac.text())
        open(us, "w").write(uas.text())
        common = ["-m", "1", "-nostdin", "-timeout", "90s", "-timeout_error", "-t", "u1"]
        server = subprocess.Popen(["sipp", "-sf", us, "-i", uas_ip, "-p", str(SIP_PORT), "-mi", uas_ip,
                                   "-mp", "46100", "-cp", "46200"] + common,
                                  cwd=self.work, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        time.sleep(0.3)
        client = subprocess.Popen(["sipp", "%s:%d" % (uas_ip, SIP_PORT), "-sf", ua, "-s", service, "-i",
                                   uac_ip, "-p", str(SIP_PORT), "-mi", uac_ip, "-mp", "46300", "-cp",
                                   "46201", "-cid_str", cid] + common,
                                  cwd=self.work, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        return client, server

    def flag(self, name):
        return os.path.join(self.work, self.name + "." + name)

    def wait_flag(self, name, timeout=20):
        path = self.flag(name)
        end = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > end:
                raise RuntimeError("%s: no flag %s" % (self.name, name))
            time.sleep(0.005)


def ms(ticks):
    return ticks * PACKET_MS


CALLER = '"Jan Kowalski" <sip:555@127.0.0.2:5060>'
PHONE_TO = "<sip:101@127.0.0.1:5060>"
PH, OT = (PHONE, 40000), (OTHER, 40002)  # the usual media addresses


def simple_call(run, audio, uac, uas, phases, sockets, uac_ip=OTHER, uas_ip=PHONE, service="101",
                cid="%u-%p@%s"):
    """phases: lists of (streams, extra) played after the flags "p0", "p1", ... of the UAC."""
    client, server = run.sipp(uac, uas, uac_ip, uas_ip, service, cid)
    for i, (streams, extra) in enumerate(phases):
        run.wait_flag("p%d" % i)
        play(streams, sockets, extra)
    return client, server


def case_two_way(run, a):
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(OT[1], [8]))
    uas.answer(sdp(PH[1], [8]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(60) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    junk = [(0, PH, OT, b"\x00\x00\x00\x00\x00"),  # keep-alive probes before the media
            (1, OT, PH, b"\x10\x00\x00\x01ZRTP" + b"Hello   " + bytes(20)),  # a ZRTP Hello
            (2, PH, OT, b"\x80\xc8\x00\x06" + bytes(24))]  # an RTCP sender report on the port
    return simple_call(run, a, uac, uas, [([Stream(OT, PH, a["caller"], 8, 3, 60),
                                             Stream(PH, OT, a["phone"], 8, 3, 60)], junk)], s)


def case_outgoing(run, a):
    # The phone calls out; its user agent puts no address in the Call-ID.
    uac, uas = Uac('"Biuro 101" <sip:101@127.0.0.1:5060>', "<sip:600@127.0.0.2:5060>"), Uas()
    uac.invite(sdp(PH[1], [0]))
    uas.answer(sdp(OT[1], [0]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(50) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    return simple_call(run, a, uac, uas, [([Stream(PH, OT, a["phone_u"], 0, 0, 50),
                                             Stream(OT, PH, a["caller_u"], 0, 0, 50)], [])], s,
                       uac_ip=PHONE, uas_ip=OTHER, service="600", cid="%u-%p-9c2f")


def case_one_way(run, a):
    # A voice-mail system plays a prompt (mu-law); the phone sends nothing.
    uac, uas = Uac('"Poczta" <sip:800@127.0.0.2:5060>', PHONE_TO), Uas()
    uac.invite(sdp(OT[1], [0]))
    uas.answer(sdp(PH[1], [0]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(60) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    return simple_call(run, a, uac, uas, [([Stream(OT, PH, a["caller_u"], 0, 0, 60)], [])], s)


def case_late_side(run, a):
    # A muted phone: it starts sending half a second after the caller.
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(OT[1], [8]))
    uas.answer(sdp(PH[1], [8]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(60) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    return simple_call(run, a, uac, uas, [([Stream(OT, PH, a["caller"], 8, 0, 60),
                                             Stream(PH, OT, a["phone"], 8, 25, 35)], [])], s)


def case_hold(seconds):
    def case(run, a):
        # The caller holds the call with a re-INVITE (sendonly), both sides go quiet, and it takes
        # the call back (sendrecv); each stream's clock runs on through the pause.
        uac, uas = Uac(CALLER, PHONE_TO), Uas()
        uac.invite(sdp(OT[1], [8]))
        uas.answer(sdp(PH[1], [8]))
        uac.flag(run.flag("p0"))
        uac.pause(ms(30) + 600)
        uac.invite(sdp(OT[1], [8], extra=["a=sendonly"]), provisional=(100,), dialog=True)
        uas.answer(sdp(PH[1], [8], extra=["a=recvonly"]), codes=())
        uac.pause(seconds * 1000)
        uac.invite(sdp(OT[1], [8], extra=["a=sendrecv"]), provisional=(100,), dialog=True)
        uas.answer(sdp(PH[1], [8], extra=["a=sendrecv"]), codes=())
        uac.flag(run.flag("p1"))
        uac.pause(ms(30) + 600)
        uac.bye()
        uas.bye()
        s = open_sockets([PH, OT])
        c = Stream(OT, PH, a["caller"], 8, 0, 30)
        p = Stream(PH, OT, a["phone"], 8, 0, 30)
        client, server = run.sipp(uac, uas)
        run.wait_flag("p0")
        t0 = time.monotonic()
        play([c, p], s)
        run.wait_flag("p1", timeout=seconds + 20)
        # The clocks ran on through the pause, by the time that passed (to a whole packet).
        paused = int(round((time.monotonic() - t0) * 50)) * SAMPLES - 30 * SAMPLES
        for st in (c, p):
            st.stamp += paused
            st.audio = st.audio[30 * SAMPLES:]
        play([c, p], s)
        return client, server
    return case


def case_same_port(run, a):
    # Both ends use port 40000 (on their own addresses).
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(40000, [8]))
    uas.answer(sdp(40000, [8]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(60) + 800)
    uac.bye()
    uas.bye()
    ph, ot = (PHONE, 40000), (OTHER, 40000)
    s = open_sockets([ph, ot])
    return simple_call(run, a, uac, uas, [([Stream(ot, ph, a["caller"], 8, 0, 60),
                                             Stream(ph, ot, a["phone"], 8, 0, 60)], [])], s)


def case_reinvite_move(run, a):
    # A PBX moves the media: a re-INVITE of the caller puts both ends on port 40020, and the
    # streams that follow are new ones (new SSRCs and clocks).
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(OT[1], [8]))
    uas.answer(sdp(PH[1], [8]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(30) + 600)
    uac.invite(sdp(40020, [8]), provisional=(100,), dialog=True)
    uas.answer(sdp(40020, [8]), codes=())
    uac.flag(run.flag("p1"))
    uac.pause(ms(30) + 600)
    uac.bye()
    uas.bye()
    ph2, ot2 = (PHONE, 40020), (OTHER, 40020)
    s = open_sockets([PH, OT, ph2, ot2])
    return simple_call(run, a, uac, uas, [
        ([Stream(OT, PH, a["caller"], 8, 0, 30), Stream(PH, OT, a["phone"], 8, 0, 30)], []),
        ([Stream(ot2, ph2, a["caller"][4800:], 8, 0, 30), Stream(ph2, ot2, a["phone"][4800:], 8, 0, 30)],
         [])], s)


def case_auth_resend(run, a):
    # The phone's proxy asks for credentials: the caller sends the INVITE again, with a new port.
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(40006, [8]), final=401, provisional=(100,))
    uas.refuse(401, "Unauthorized")
    uac.invite(sdp(OT[1], [8]), extra=['Authorization: Digest username="555", realm="pbx", '
                                      'nonce="1", uri="sip:101@127.0.0.1", response="0"'])
    uas.answer(sdp(PH[1], [8]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(40) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    return simple_call(run, a, uac, uas, [([Stream(OT, PH, a["caller"], 8, 0, 40),
                                             Stream(PH, OT, a["phone"], 8, 0, 40)], [])], s)


def case_cn_events(run, a):
    # The caller presses 5 (RFC 4733 events, its audio suppressed meanwhile); the phone goes
    # quiet after one comfort-noise packet. Both clocks run on.
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(OT[1], [8, 101, 13]))
    uas.answer(sdp(PH[1], [8, 101, 13]))
    uac.flag(run.flag("p0"))
    uac.pause(ms(60) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    c = Stream(OT, PH, a["caller"])
    p = Stream(PH, OT, a["phone"])
    client, server = run.sipp(uac, uas)
    run.wait_flag("p0")
    t0 = time.monotonic()
    event_stamp = 0
    for tick in range(60):
        delay = t0 + tick * PACKET_MS / 1000.0 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        if tick == 20:
            event_stamp = c.stamp
        if 20 <= tick < 35:
            end = tick >= 32
            body = bytes([5, 0x8A if end else 0x0A]) + struct.pack("!H", (tick - 19) * SAMPLES)
            s[c.src].sendto(c.raw(101, tick == 20, event_stamp, body), c.dst)
        else:
            s[c.src].sendto(c.packet(tick), c.dst)
        c.stamp += SAMPLES
        if tick == 20:
            s[p.src].sendto(p.raw(13, False, p.stamp, bytes([60])), p.dst)
        elif tick < 20 or tick >= 35:
            s[p.src].sendto(p.packet(tick), p.dst)
        p.stamp += SAMPLES
    return client, server


def case_srtp(run, a):
    # Encrypted media: the SDP offers RTP/SAVP with an SDES key; the payloads are unreadable.
    key = ["a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:WVNfX19zZW1jdGwgKCkgewkyMjA7fQp9CnVubGVz"]
    uac, uas = Uac(CALLER, PHONE_TO), Uas()
    uac.invite(sdp(OT[1], [8], "RTP/SAVP", key))
    uas.answer(sdp(PH[1], [8], "RTP/SAVP", key))
    uac.flag(run.flag("p0"))
    uac.pause(ms(40) + 800)
    uac.bye()
    uas.bye()
    s = open_sockets([PH, OT])
    noise = bytes(random.getrandbits(8) for _ in range(SAMPLES * 40 + 10))
    # 160 bytes of ciphertext and a 10-byte authentication tag a packet
    c = Stream(OT, PH, noise, 8, 0, 40, SAMPLES + 10)
    p = Stream(PH, OT, noise[::-1], 8, 0, 40, SAMPLES + 10)
    return simple_call(run, a, uac, uas, [([c, p], [])], s)


def case_signalling(run, a):
    # Calls that never talk: display names of every shape, refused with 403, 480, 603 and 404.
    calls = [('"alice@example.com" <sip:alice@example.com:5060>', PHONE_TO, 403, "Forbidden"),
             ('"Alice"<sip:alice@127.0.0.2>', '"101@pbx.example" <sip:101@127.0.0.1:5060>', 480,
              "Temporarily Unavailable"),
             ("2502 <sip:2502@127.0.0.2:5060>", PHONE_TO, 603, "Decline"),
             ("<sip:127.0.0.2:5060>", PHONE_TO, 404, "Not Found")]
    procs = []
    for i, (frm, to, code, reason) in enumerate(calls):
        uac, uas = Uac(frm, to), Uas()
        uac.invite(sdp(40000 + 2 * i, [8]), final=code, provisional=(100, 180))
        uas.xml += recv_request("INVITE") + send(response(180, "Ringing")) + send(response(code, reason))
        uas.xml += recv_request("ACK")
        client, server = run.sipp(uac, uas)
        for p in (client, server):
            if p.wait(timeout=30) != 0:
                raise RuntimeError("signalling call %d failed" % i)
    return None, None


def case_lost_no_rtp(run, a):
    # No SIP, and what flows between two ports is no RTP: keep-alives, ZRTP, T.38 UDPTL.
    ph, ot = (PHONE, 41002), (OTHER, 41000)
    s = open_sockets([ph, ot])
    udptl = bytes([0x00, 0x01, 0x00, 0x0a]) + bytes(10)
    extra = [(0, ot, ph, b"\x00\x00\x00\x00\x00"), (1, ph, ot, b"\x10\x00\x00\x01ZRTPHello   " + bytes(16)),
             (2, ot, ph, udptl), (3, ph, ot, b"\r\n\r\n"), (4, ot, ph, b"\x00\x01\x00\x00" + bytes(16))]
    play([], s, extra)
    return None, None


# ---- Calls scripted message by message
#
# Where SIPp's one-dialog scenarios cannot give the shape (a phone with two dialogs at once, a
# back-to-back user agent in the middle), every party is played here: each message is sent at its
# tick of the RTP time line from the party's own address, port 5060.


def sip_text(start, headers, body=""):
    if body:
        body = body.replace("\n", "\r\n") + "\r\n"
        headers = headers + ["Content-Type: application/sdp"]
    return ("\r\n".join([start] + headers + ["Content-Length: %d" % len(body), ""]) + "\r\n" +
            body).encode()


def sdp_at(ip, port, pts=(8,), extra=()):
    lines = ["v=0", "o=- 1 1 IN IP4 %s" % ip, "s=-", "c=IN IP4 %s" % ip, "t=0 0",
             "m=audio %d RTP/AVP %s" % (port, " ".join(str(p) for p in pts))]
    lines += ["a=rtpmap:%d %s" % (p, {0: "PCMU/8000", 8: "PCMA/8000"}[p]) for p in pts]
    return "\n".join(lines + list(extra))


class Dialog:
    """One dialog between the caller at address a and the callee at address b (IPv4 text), its
    From and To values (a name-addr without tag) and Call-ID. Each method returns the extra entry
    of play(): (tick, src, dst, bytes)."""

    def __init__(self, call_id, a, b, frm, to):
        self.cid, self.a, self.b, self.frm, self.to = call_id, a, b, frm, to
        self.ftag, self.ttag = "a" + call_id[:8], "b" + call_id[:8]
        self.cseq = {a: 0, b: 0}
        self.branch = 0
        self.answered = False  # the callee's tag goes into To from its first response on

    def _headers(self, sender, cseq, method, via_branch):
        caller = sender == self.a
        frm = "%s;tag=%s" % (self.frm, self.ftag) if caller else "%s;tag=%s" % (self.to, self.ttag)
        to = (self.to + (";tag=" + self.ttag if self.answered else "")) if caller else \
            "%s;tag=%s" % (self.frm, self.ftag)
        return ["Via: SIP/2.0/UDP %s:%d;branch=z9hG4bK%s" % (sender, SIP_PORT, via_branch),
                "From: " + frm, "To: " + to, "Call-ID: " + self.cid, "CSeq: %d %s" % (cseq, method),
                "Contact: <sip:%s:%d>" % (sender, SIP_PORT), "Max-Forwards: 70"]

    def request(self, tick, method, sender, body="", cseq=None):
        """A request of the caller (sender == a) or of the callee; ACK and CANCEL take the CSeq of
        the INVITE they belong to."""
        if cseq is None:
            self.cseq[sender] += 1
            cseq = self.cseq[sender]
        self.branch += 1
        self.last = (method, cseq, sender, "%s-%d" % (self.ftag, self.branch))
        other = self.b if sender == self.a else self.a
        start = "%s sip:%s:%d SIP/2.0" % (method, other, SIP_PORT)
        return (tick, (sender, SIP_PORT), (other, SIP_PORT),
                sip_text(start, self._headers(sender, cseq, method, self.last[3]), body))

    def invite(self, tick, sender, body=""):
        entry = self.request(tick, "INVITE", sender, body)
        self.invite_of = self.last
        return entry

    def response(self, tick, code, reason, body="", to=None):
        """A response to the last request (or to the request `to`, a saved self.last)."""
        method, cseq, sender, branch = to or self.last
        if code > 100 and sender == self.a:
            self.answered = True
        other = self.b if sender == self.a else self.a
        headers = self._headers(sender, cseq, method, branch)
        if sender == self.a:  # the callee answers: its tag in To
            headers[2] = "To: %s;tag=%s" % (self.to, self.ttag) if code > 100 else "To: " + self.to
        return (tick, (other, SIP_PORT), (sender, SIP_PORT),
                sip_text("SIP/2.0 %d %s" % (code, reason), headers, body))

    def ack(self, tick, body=""):
        return self.request(tick, "ACK", self.invite_of[2], body, cseq=self.invite_of[1])


def scripted(run, streams, extra):
    addresses = {s.src for s in streams} | {src for _, src, _, _ in extra}
    time.sleep(0.5)  # dumpcap says it captures a moment before it does
    play(streams, open_sockets(sorted(addresses)), sorted(extra, key=lambda e: e[0]))
    return None, None


def resumed(stream, start, count, ticks_paused):
    """The stream going on at tick `start` after `ticks_paused` ticks without packets: the same
    SSRC, sequence numbers going on, its clock having run on through the pause."""
    s = Stream(stream.src, stream.dst, stream.audio[stream.count * SAMPLES:], stream.pt, start, count)
    s.ssrc, s.seq = stream.ssrc, stream.seq + stream.count
    s.stamp = stream.stamp + (stream.count + ticks_paused) * SAMPLES
    return s


PH2, C2 = (PHONE, 40010), ("127.0.0.4", 40004)  # the phone's second call, the second caller
CALLER2 = '"Anna Nowak" <sip:556@127.0.0.4:5060>'


def knocking(name):
    """A call to the phone answered at tick 10, and at tick 100 a second one that rings."""
    d1 = Dialog("%s-first@127.0.0.2" % name, OTHER, PHONE, CALLER, PHONE_TO)
    d2 = Dialog("%s-second@127.0.0.4" % name, C2[0], PHONE, CALLER2, PHONE_TO)
    extra = [d1.invite(0, OTHER, sdp_at(OTHER, OT[1])), d1.response(1, 180, "Ringing"),
             d1.response(10, 200, "OK", sdp_at(PHONE, PH[1]), to=d1.invite_of), d1.ack(11),
             d2.invite(100, C2[0], sdp_at(C2[0], C2[1])), d2.response(101, 180, "Ringing")]
    return d1, d2, d2.invite_of, extra


def case_call_waiting(run, a):
    # A phone in an answered call hears a second call knocking (180, no media); the second caller
    # gives up (CANCEL, 487) while the first call talks on to its BYE.
    d1, d2, inv2, extra = knocking("cw-4711")
    extra += [d2.request(250, "CANCEL", C2[0], cseq=inv2[1]), d2.response(251, 200, "OK"),
              d2.response(252, 487, "Request Terminated", to=inv2), d2.ack(253)]
    extra += [d1.request(412, "BYE", OTHER), d1.response(413, 200, "OK")]
    return scripted(run, [Stream(OT, PH, a["caller_long"], 8, 12, 400),
                          Stream(PH, OT, a["phone_long"], 8, 12, 400)], extra)


def case_call_waiting_answered(run, a):
    # The phone takes the second call: it holds the first (sendonly, both go quiet), answers the
    # second on a port of its own, hangs it up and takes the first back.
    d1, d2, inv2, extra = knocking("cwa-4721")
    extra += [d1.invite(160, PHONE, sdp_at(PHONE, PH[1], extra=["a=sendonly"])),
              d1.response(161, 200, "OK", sdp_at(OTHER, OT[1], extra=["a=recvonly"])), d1.ack(162)]
    extra += [d2.response(165, 200, "OK", sdp_at(PHONE, PH2[1]), to=inv2), d2.ack(166)]
    extra += [d2.request(320, "BYE", PHONE), d2.response(321, 200, "OK")]
    extra += [d1.invite(330, PHONE, sdp_at(PHONE, PH[1], extra=["a=sendrecv"])),
              d1.response(331, 200, "OK", sdp_at(OTHER, OT[1], extra=["a=sendrecv"])), d1.ack(332)]
    extra += [d1.request(440, "BYE", OTHER), d1.response(441, 200, "OK")]
    c1, p1 = Stream(OT, PH, a["caller_long"], 8, 12, 150), Stream(PH, OT, a["phone_long"], 8, 12, 150)
    c2, p2 = Stream(C2, PH2, a["caller_u"], 0, 167, 150), Stream(PH2, C2, a["phone_u"], 0, 167, 150)
    streams = [c1, p1, c2, p2, resumed(c1, 333, 100, 333 - 162), resumed(p1, 333, 100, 333 - 162)]
    return scripted(run, streams, extra)


def case_early_media(run, a):
    # The phone calls out and hears a recorded announcement before the answer (183 with SDP, RTP
    # from the far end); the answer brings a new stream, and only then does the phone send.
    d = Dialog("early-4731@127.0.0.1", PHONE, OTHER, '"Biuro 101" <sip:101@127.0.0.1:5060>',
               "<sip:600@127.0.0.2:5060>")
    extra = [d.invite(0, PHONE, sdp_at(PHONE, PH[1])), d.response(1, 100, "Trying"),
             d.response(3, 183, "Session Progress", sdp_at(OTHER, OT[1]))]
    inv = d.invite_of
    extra += [d.response(105, 200, "OK", sdp_at(OTHER, OT[1]), to=inv), d.ack(106)]
    extra += [d.request(260, "BYE", PHONE), d.response(261, 200, "OK")]
    announcement = Stream(OT, PH, a["caller_u"], 0, 5, 100)
    answer = Stream(OT, PH, a["caller_long"], 8, 106, 150)
    return scripted(run, [announcement, answer, Stream(PH, OT, a["phone_long"], 8, 107, 150)], extra)


PBX = "127.0.0.5"


def case_b2bua(run, a):
    # The phone calls 600 through an exchange that is a back-to-back user agent and anchors the
    # media: the phone's dialog with it (leg 1) and its own dialog with the far end (leg 2, the
    # phone's number passed on as the caller) have Call-IDs of their own. The far end's ringback
    # reaches the phone as early media relayed under the exchange's one SSRC; at the answer the
    # exchange names another port and its relay follows the far end's numbering (the sequence and
    # the clock jump back, the SSRC stays); later it asks for a new offer (a re-INVITE without SDP:
    # the phone offers in its 200, the exchange answers in the ACK with a new port), and its relay
    # from there goes on in sequence with its clock 350 ms back.
    me, pbx1, pbx2, far = (PHONE, 40000), (PBX, 40100), (PBX, 40102), (OTHER, 40002)
    pbx3, pbx4 = (PBX, 40104), (PBX, 40106)
    d1 = Dialog("b2b-leg1-5511@127.0.0.1", PHONE, PBX, '"Biuro 101" <sip:101@127.0.0.1:5060>',
                "<sip:600@127.0.0.5:5060>")
    d2 = Dialog("b2b-leg2-5512@127.0.0.5", PBX, OTHER, '"Biuro 101" <sip:101@127.0.0.5:5060>',
                "<sip:600@127.0.0.2:5060>")
    extra = [d1.invite(0, PHONE, sdp_at(PHONE, me[1])), d1.response(1, 100, "Trying"),
             d2.invite(2, PBX, sdp_at(PBX, pbx2[1])), d2.response(3, 100, "Trying"),
             d2.response(5, 183, "Session Progress", sdp_at(OTHER, far[1])),
             d1.response(6, 183, "Session Progress", sdp_at(PBX, pbx1[1]))]
    inv1, inv2 = d1.invite_of, d2.invite_of
    extra += [d2.response(100, 200, "OK", sdp_at(OTHER, far[1]), to=inv2), d2.ack(101),
              d1.response(101, 200, "OK", sdp_at(PBX, pbx3[1]), to=inv1), d1.ack(102)]
    extra += [d1.invite(250, PBX), d1.response(251, 200, "OK", sdp_at(PHONE, me[1])),
              d1.ack(252, sdp_at(PBX, pbx4[1]))]
    extra += [d2.request(400, "BYE", OTHER), d2.response(401, 200, "OK"),
              d1.request(402, "BYE", PBX), d1.response(403, 200, "OK")]
    # leg 2: the far end's ringback and voice, one stream; the exchange's relay of the phone
    far_out = Stream(far, pbx2, a["caller_long"], 8, 5, 395)
    relay_out = Stream(pbx2, far, a["phone_long"], 8, 104, 295)
    # leg 1: the relay to the phone, one SSRC; its numbering jumps back at the answer
    ring = Stream(pbx1, me, a["caller_long"], 8, 7, 95)
    voice = Stream(pbx3, me, a["caller_long"][95 * SAMPLES:], 8, 102, 148)
    ring.seq = 30000
    voice.ssrc, voice.seq, voice.stamp = ring.ssrc, 10000, ring.stamp - 5000000
    # after the re-INVITE the relay goes on from its new port, the numbering going on but its
    # clock stepping 350 ms back
    later = Stream(pbx4, me, a["caller_long"][243 * SAMPLES:], 8, 253, 147)
    later.ssrc, later.seq, later.stamp = ring.ssrc, voice.seq + voice.count, voice.stamp + 151 * SAMPLES - 2800
    phone = Stream(me, pbx3, a["phone_long"], 8, 103, 149)
    phone_moved = resumed(phone, 253, 147, 1)
    phone_moved.dst = pbx4
    return scripted(run, [far_out, relay_out, ring, voice, later, phone, phone_moved], extra)


CASES = {
    "two_way": case_two_way, "outgoing": case_outgoing, "one_way": case_one_way,
    "late_side": case_late_side, "hold_3s": case_hold(3), "hold_30s": case_hold(30),
    "same_port": case_same_port, "reinvite_move": case_reinvite_move, "auth_resend": case_auth_resend,
    "cn_events": case_cn_events, "srtp": case_srtp, "signalling": case_signalling,
    "lost_no_rtp": case_lost_no_rtp, "call_waiting": case_call_waiting,
    "call_waiting_answered": case_call_waiting_answered, "early_media": case_early_media,
    "b2bua": case_b2bua,
}


def main():
    out = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(CASES)
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="sipcalls")
    random.seed(46)
    audio = {"caller": tone(work, "caller.raw", "a-law", ["3", "sine", "300-900", "vol", "0.4"]),
             "phone": tone(work, "phone.raw", "a-law", ["3", "sine", "1200-500", "vol", "0.3"]),
             "caller_u": tone(work, "caller_u.raw", "mu-law", ["3", "sine", "700", "vol", "0.4"]),
             "phone_u": tone(work, "phone_u.raw", "mu-law", ["3", "sine", "450", "vol", "0.5"]),
             "caller_long": tone(work, "caller_long.raw", "a-law", ["10", "sine", "300-900", "vol", "0.4"]),
             "phone_long": tone(work, "phone_long.raw", "a-law", ["10", "sine", "1200-500", "vol", "0.3"])}
    ok = True
    for name in names:
        pcap = os.path.join(out, name + ".pcapng")
        dump = subprocess.Popen(["dumpcap", "-i", "lo", "-q", "-f",
                                 "udp and (port 5060 or portrange 40000-41010)", "-w", pcap],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        line = dump.stderr.readline().decode(errors="replace")
        if "Capturing" not in line:
            print("dumpcap did not start: " + line.strip(), file=sys.stderr)
            dump.kill()
            return 2
        run = Run(work, name)
        try:
            client, server = CASES[name](run, audio)
            for p in (client, server):
                if p is not None and p.wait(timeout=60) != 0:
                    print("%s: a SIPp peer failed" % name, file=sys.stderr)
                    ok = False
        except Exception as e:  # noqa: BLE001 - reported, the next call still runs
            print("%s: %s" % (name, e), file=sys.stderr)
            ok = False
        time.sleep(0.3)
        dump.send_signal(signal.SIGINT)
        dump.wait(timeout=10)
        os.chmod(pcap, 0o644)
        print(name, os.path.getsize(pcap))
    shutil.rmtree(work, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
