#!/usr/bin/env python3
# The x86 variant of the server started against a simulated USB module: a scratch data folder
# whose settings enable the K6 engine with Autostart and put a module of kind 'N' in slot 1, whose
# K6Usb.inf points the variant at the K6UsbSim program's socket. The server prepares the slot,
# starts recording, opens the module, switches recording on for its level-controlled channel 1,
# and the module's acknowledgement opens the channel's recording file in the buffer folder; then
# the server is stopped and must end cleanly.
#
#   x86_start.py --prog ORVANTA_PRG_X86 --sim K6USBSIM [--timeout S] [--folder DIR]
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'core', 'testdata'))
sys.dont_write_bytecode = True
import write_settings_records as wsr  # noqa: E402

REC_SIZE = 125619
SERIAL = 'K6X86001'


def log(text):
    print('x86 start: ' + text, flush=True)


def write_settings(folder):
    buf = bytearray(REC_SIZE)
    for name, sub in {'RecMainDir': 'rec', 'RecBufferDir': 'buffer', 'InfoDir': 'info',
                      'ShareDir': 'share'}.items():
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        wsr.put(buf, wsr.REC_FIELDS[name][0], 's255', os.path.join(folder, sub) + '/')

    def field(name, index, value):
        base, strides, firsts, kind = wsr.REC_FIELDS[name]
        off = base + ((index - firsts[0]) * strides[0] if strides else 0)
        wsr.put(buf, off, kind, value)

    field('Autostart', 0, 1)
    field('K6Enabled', 0, 1)
    field('ModuleKind', 1, ord('N'))
    field('ModuleIdentity', 1, SERIAL)
    field('ChannelControlMode', 1, 13)
    field('ChannelType', 1, 'ANAL RW')
    with open(os.path.join(folder, 'Nagrywanie.K5P'), 'wb') as f:
        f.write(buf)


def stop(proc, wait):
    if proc.poll() is not None:
        return proc.returncode
    proc.send_signal(signal.SIGTERM)
    try:
        return proc.wait(wait)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--prog', required=True)
    ap.add_argument('--sim', required=True)
    ap.add_argument('--folder')
    ap.add_argument('--timeout', type=float, default=30)
    a = ap.parse_args()
    folder = os.path.abspath(a.folder or tempfile.mkdtemp(prefix='orvanta-x86-')).rstrip('/') + '/'
    os.makedirs(folder, exist_ok=True)
    prog = os.path.join(folder, 'Orvanta_Prg')
    shutil.copy2(a.prog, prog)
    write_settings(folder)
    sock = os.path.join(folder, 'k6usb.sock')
    with open(os.path.join(folder, 'K6Usb.inf'), 'w') as f:
        f.write('Device=sim\nSimSocket=%s\n' % sock)
    env = dict(os.environ)
    env['QT_QPA_PLATFORM'] = 'offscreen'
    sim = subprocess.Popen([a.sim, '--socket', sock, '--module', SERIAL + ':N'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    server = None
    ok = False
    try:
        deadline = time.monotonic() + 5
        while not os.path.exists(sock):
            if sim.poll() is not None or time.monotonic() > deadline:
                log('the simulated module did not start')
                return 1
            time.sleep(0.05)
        server = subprocess.Popen([prog], cwd=folder, env=env, stdout=subprocess.DEVNULL)
        buffer = os.path.join(folder, 'buffer')
        deadline = time.monotonic() + a.timeout
        while time.monotonic() < deadline:
            if server.poll() is not None:
                log('the server ended early (status %d)' % server.returncode)
                break
            if os.listdir(buffer):
                log('channel 1 records into %s' % os.listdir(buffer)[0])
                ok = True
                break
            time.sleep(0.1)
        else:
            log('no recording file in %.0f s' % a.timeout)
    finally:
        if server is not None:
            rc = stop(server, 20)
            if rc != 0:
                log('the server did not end cleanly (%r)' % rc)
                ok = False
        stop(sim, 5)
    if ok and not a.folder:
        shutil.rmtree(folder, ignore_errors=True)
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
