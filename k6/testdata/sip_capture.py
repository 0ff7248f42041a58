#!/usr/bin/env python3
"""Records real SIP calls between SIPp peers on loopback and lists them as tshark reads them.

Usage: sip_capture.py WORKDIR BASEPORT

In WORKDIR: the audio files (sox), the filled-in scenarios, capture.pcap (dumpcap on lo, only the
ports BASEPORT..BASEPORT+49) and capture.txt: one line per datagram, fields separated by '|':
  frame ip.src udp.srcport ip.dst udp.dstport sip.Method sip.Status-Code sip.from.user
  sip.from.display.info sip.to.user sip.Call-ID sdp.media.port rtp.p_type rtp.seq rtp.timestamp
  rtp.payload udp.payload
Calls, the recorded phones being 127.0.0.1 (user 101) and 127.0.0.3 (any user), the callers at
127.0.0.2:
  1. at the same time: PCMA to 101 at 127.0.0.1 and PCMU to 555 at 127.0.0.3, talking both ways
     for 4 s from sox-made tones, ended by BYE;
  2. to 101: cancelled after 180;
  3. to 101: refused with 486.
Exit status 0 when every SIPp peer ended its scenario well and the capture was listed.
"""
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCEN = os.path.join(HERE, "sipp")

FIELDS = [
    "frame.number", "ip.src", "udp.srcport", "ip.dst", "udp.dstport", "sip.Method",
    "sip.Status-Code", "sip.from.user", "sip.from.display.info", "sip.to.user", "sip.Call-ID",
    "sdp.media.port", "rtp.p_type", "rtp.seq", "rtp.timestamp", "rtp.payload", "udp.payload",
]


def fill(name, out, **keys):
    with open(os.path.join(SCEN, name), encoding="iso-8859-1") as f:
        text = f.read()
    for k, v in keys.items():
        text = text.replace("@" + k + "@", str(v))
    with open(out, "w", encoding="iso-8859-1") as f:
        f.write(text)


def sipp(work, args, log):
    return subprocess.Popen(["sipp"] + args + ["-m", "1", "-nostdin", "-timeout", "20s",
                                               "-timeout_error"],
                            cwd=work, stdout=open(os.path.join(work, log), "w"),
                            stderr=subprocess.STDOUT)


def main():
    work, base = sys.argv[1], int(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    tones = {"caller_a.raw": ("a-law", 1000, 0.3), "phone_a.raw": ("a-law", 440, 0.5),
             "caller_u.raw": ("mu-law", 700, 0.4), "phone_u.raw": ("mu-law", 300, 0.6)}
    for name, (enc, hz, vol) in tones.items():
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-e", enc, "-t", "raw",
                        os.path.join(work, name), "synth", "4", "sine", str(hz), "vol", str(vol)],
                       check=True)
    fill("uac.xml", os.path.join(work, "uac_a.xml"), PT=8, CODEC="PCMA", FILE="caller_a.raw", MS=4600)
    fill("uas.xml", os.path.join(work, "uas_a.xml"), PT=8, CODEC="PCMA", FILE="phone_a.raw")
    fill("uac.xml", os.path.join(work, "uac_u.xml"), PT=0, CODEC="PCMU", FILE="caller_u.raw", MS=4600)
    fill("uas.xml", os.path.join(work, "uas_u.xml"), PT=0, CODEC="PCMU", FILE="phone_u.raw")
    for n in ("uac_cancel.xml", "uas_cancel.xml", "uas_busy.xml"):
        fill(n, os.path.join(work, n))

    pcap = os.path.join(work, "capture.pcap")
    dump = subprocess.Popen(["dumpcap", "-i", "lo", "-P", "-q", "-f",
                             "udp portrange %d-%d" % (base, base + 49), "-w", pcap],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # dumpcap says where it captures once it does.
    line = dump.stderr.readline().decode(errors="replace")
    if "Capturing" not in line:
        print("dumpcap did not start: " + line.strip(), file=sys.stderr)
        dump.kill()
        return 2
    ok = True

    def run(pairs):
        nonlocal ok
        servers = [sipp(work, a, log) for a, log in pairs[0]]
        time.sleep(0.4)
        clients = [sipp(work, a, log) for a, log in pairs[1]]
        for p in clients + servers:
            if p.wait(timeout=40) != 0:
                ok = False

    phone1 = ["-i", "127.0.0.1", "-mi", "127.0.0.1"]
    phone3 = ["-i", "127.0.0.3", "-mi", "127.0.0.3"]
    caller = ["-i", "127.0.0.2", "-mi", "127.0.0.2"]
    cp = base + 40  # control ports, one per SIPp
    run(([(["-sf", "uas_a.xml", "-p", str(base), "-mp", str(base + 10), "-cp", str(cp)] + phone1,
           "uas_a.log"),
          (["-sf", "uas_u.xml", "-p", str(base + 3), "-mp", str(base + 30), "-cp", str(cp + 1)] + phone3,
           "uas_u.log")],
         [(["127.0.0.1:%d" % base, "-sf", "uac_a.xml", "-s", "101", "-p", str(base + 1), "-mp",
            str(base + 20), "-cp", str(cp + 2)] + caller, "uac_a.log"),
          (["127.0.0.3:%d" % (base + 3), "-sf", "uac_u.xml", "-s", "555", "-p", str(base + 2), "-mp",
            str(base + 24), "-cp", str(cp + 3)] + caller, "uac_u.log")]))
    for uas in ("uas_cancel.xml", "uas_busy.xml"):
        run(([(["-sf", uas, "-p", str(base), "-mp", str(base + 10), "-cp", str(cp)] + phone1,
               uas + ".log")],
             [(["127.0.0.1:%d" % base, "-sf", "uac_cancel.xml", "-s", "101", "-p", str(base + 1),
                "-mp", str(base + 20), "-cp", str(cp + 2)] + caller, "uac_" + uas + ".log")]))
    time.sleep(0.3)
    dump.send_signal(signal.SIGINT)
    dump.wait(timeout=10)

    args = ["tshark", "-r", pcap, "-o", "rtp.heuristic_rtp:TRUE", "-d", "udp.port==%d,sip" % base,
            "-d", "udp.port==%d,sip" % (base + 3), "-T", "fields",
            "-E", "separator=|", "-E", "occurrence=f"]
    for f in FIELDS:
        args += ["-e", f]
    with open(os.path.join(work, "capture.txt"), "w") as out:
        if subprocess.run(args, stdout=out, stderr=subprocess.DEVNULL).returncode != 0:
            return 3
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
