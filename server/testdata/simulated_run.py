# The server on a machine without telephone hardware: a scratch data folder wired to a simulated
# K6 unit (the K6Sim program on a pseudo-terminal, reached through ports.map), whose first
# analogue channel plays calls in a loop (a voiced sound, then DTMF digits, then silence), and to
# a simulated K5 recorder (the K5Sim program on TCP) that logs a call record of the channel's
# extension for each of them. The channel records by level, so each call becomes a finished
# recording; the server pairs it with its call record by the extension, stores the audio,
# registers the call, prices it by the sample tariff that the SampleTariff program writes into the
# folder with the product's table writers, and writes it to Rozmowy.txt.
#
#   simulated_run.py --prog ORVANTA_PRG --k6sim K6SIM --k5sim K5SIM --tariff SAMPLETARIFF
#                    [--folder DIR | --scratch-parent DIR] [--check N] [--timeout S]
#                    [--wakeups S [--idle]]
#
# The program is linked into the folder (its folder is its data folder), copied only where the
# folder lies on another file system than the program; a fresh folder is made under
# --scratch-parent (the system's temporary folder without it).
# Without --check it runs until Ctrl-C and says what appears. With --check N it waits (at most
# --timeout seconds) for N registered calls, stops everything and checks them with readers of
# its own: the register records, each call's WAV image cut from its day file (sox), the
# Rozmowy.txt lines. Exit status 0 when all holds.
# With --wakeups S it measures instead: the unit plays no call and no recorder is set up (with
# --idle there is no unit either and recording stays stopped); after 3 s of settling it counts the server
# process's wake-ups (voluntary context switches of all its threads, from /proc) and CPU time over S
# seconds, prints them a second and stops.
import argparse
import glob
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'core', 'testdata'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import write_settings_records as wsr  # noqa: E402

REC_SIZE = 125619
RECORD = 512
CHANNEL = 1          # unit channel 0 of module 1
EXTENSION = '201'    # the channel's number, shown in the registers
DTMF = '201'
DIALLED = '0221234567'  # the number of the recorder's call records
TARIFF = 'Warszawa'     # its direction in the sample tariff: a local call
CYCLE_S = 7          # one call and its silence
K5_INST = 1
K5_REC = 73008       # one instance record of Rejestr.K5P (9 records)
# One module configuration record: card bytes at 0 (reply protocol), 8 (command protocol),
# 16 (first channel), 24 (channel count), 32 (card type); 40 first VoIP channel, 41 VoIP count.
CONFIG_AT = 55499
CONFIG_SIZE = 8492
# The simulated unit's default cards: two analogue, two ISDN.
CARDS = [(0x10, 8, 8, 0, 8), (0x10, 8, 8, 8, 8), (0x21, 16, 0, 16, 8), (0x31, 16, 0, 24, 8)]
DTMF_HZ = {'1': (697, 1209), '2': (697, 1336), '3': (697, 1477), '4': (770, 1209),
           '5': (770, 1336), '6': (770, 1477), '7': (852, 1209), '8': (852, 1336),
           '9': (852, 1477), '0': (941, 1336), '*': (941, 1209), '#': (941, 1477)}


def log(text):
    print('simulated run: ' + text, flush=True)


def sox(*args):
    subprocess.run(['sox', *args], check=True)


def make_calls_wav(folder):
    """One call of about 3 s (a voiced sound, the DTMF digits) and 4 s of silence, 8 kHz."""
    parts = []
    voice = os.path.join(folder, 'voice.wav')
    # A 140 Hz buzz through a low-pass with a syllable rate: loud enough to start a recording.
    sox('-n', '-r', '8000', '-c', '1', '-b', '16', voice, 'synth', '2.5', 'sawtooth', '140',
        'lowpass', '1200', 'tremolo', '4', '60', 'gain', '-n', '-6')
    parts.append(voice)
    for i, d in enumerate(DTMF):
        lo, hi = DTMF_HZ[d]
        tone = os.path.join(folder, 'dtmf%d.wav' % i)
        sox('-n', '-r', '8000', '-c', '1', '-b', '16', tone, 'synth', '0.12', 'sine', str(lo),
            'synth', '0.12', 'sine', 'mix', str(hi), 'gain', '-n', '-10', 'pad', '0.08', '0')
        parts.append(tone)
    silence = os.path.join(folder, 'silence.wav')
    sox('-n', '-r', '8000', '-c', '1', '-b', '16', silence, 'trim', '0', '4')
    parts.append(silence)
    out = os.path.join(folder, 'calls.wav')
    sox(*parts, out)
    for p in parts:
        os.remove(p)
    return out


def process_counts(pid):
    """Voluntary context switches (sleeps that ended) of every thread of the process, and its
    CPU time in seconds."""
    switches = 0
    for task in os.listdir('/proc/%d/task' % pid):
        try:
            with open('/proc/%d/task/%s/status' % (pid, task)) as f:
                for line in f:
                    if line.startswith('voluntary_ctxt_switches:'):
                        switches += int(line.split()[1])
        except OSError:
            pass  # a thread that ended meanwhile
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    ticks = os.sysconf('SC_CLK_TCK')
    return switches, (int(fields[11]) + int(fields[12])) / ticks


def measure(server, seconds):
    time.sleep(3)  # the start-up is over
    w0, c0 = process_counts(server.pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    w1, c1 = process_counts(server.pid)
    dt = time.monotonic() - t0
    print('wakeups_per_s=%.1f cpu_percent=%.2f seconds=%.1f' % ((w1 - w0) / dt, 100 * (c1 - c0) / dt, dt),
          flush=True)


def write_settings(folder, idle=False, k5=True):
    buf = bytearray(REC_SIZE)
    dirs = {'RecMainDir': 'rec', 'RecBufferDir': 'buffer', 'InfoDir': 'info', 'ShareDir': 'share'}
    for name, sub in dirs.items():
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
        wsr.put(buf, wsr.REC_FIELDS[name][0], 's255', os.path.join(folder, sub) + '/')

    def field(name, index, value):
        base, strides, firsts, kind = wsr.REC_FIELDS[name]
        off = base + ((index - firsts[0]) * strides[0] if strides else 0)
        wsr.put(buf, off, kind, value)

    field('Autostart', 0, 0 if idle else 1)
    field('K6Enabled', 0, 0 if idle else 1)
    field('K5Enabled', 0, 1 if k5 and not idle else 0)
    field('BillingDelayTime', 0, 20)  # a call record waits this long for its recording
    field('ChannelPabxPairing', CHANNEL, 2)  # paired by the extension
    field('ChannelDelayTime', CHANNEL, 20)   # a recording waits this long for its call record
    field('AutoExportMode', 0, 2)  # a TAB line in Rozmowy.txt per call
    field('ModuleKind', 1, ord('R'))
    field('ModuleIdentity', 1, '~~1')
    field('ChannelControlMode', CHANNEL, 5)  # by the audio level
    field('ChannelTriggerLevel', CHANNEL, 30)
    field('ChannelHoldLevel', CHANNEL, 20)
    field('ChannelSilenceOff', CHANNEL, 2)
    field('ChannelDspFunctions', CHANNEL, 1)  # DTMF detection
    field('ChannelNumber', CHANNEL, EXTENSION)
    field('ChannelType', CHANNEL, 'Analogowy')
    conf = CONFIG_AT  # module 1
    for s, (kind, reply, cmd, first, count) in enumerate(CARDS):
        buf[conf + s] = reply
        buf[conf + 8 + s] = cmd
        buf[conf + 16 + s] = first
        buf[conf + 24 + s] = count
        buf[conf + 32 + s] = kind
    buf[conf + 42] = 32  # TotalChan
    with open(os.path.join(folder, 'Nagrywanie.K5P'), 'wb') as f:
        f.write(buf)


def write_recorder(folder, port):
    """Instance 1 of the K5 instance table reaches the recorder over TCP; its profile makes it a
    record source."""
    table = bytearray(9 * K5_REC)
    r = K5_REC * K5_INST
    table[r + 2] = 4  # over the network
    address = b'127.0.0.1'
    table[r + 787] = len(address)
    table[r + 788:r + 788 + len(address)] = address
    struct.pack_into('<H', table, r + 804, port)
    with open(os.path.join(folder, 'Rejestr.K5P'), 'wb') as f:
        f.write(table)
    profiles = bytearray(80)
    profiles[K5_INST - 1] = 1  # a K5 recorder
    with open(os.path.join(folder, 'Profil.K5P'), 'wb') as f:
        f.write(profiles)


def registered(folder):
    path = os.path.join(folder, 'Rejestracja.XR6')
    try:
        return os.path.getsize(path) // RECORD
    except OSError:
        return 0


def records(path):
    if not os.path.exists(path):
        return []
    data = open(path, 'rb').read()
    out = []
    for i in range(len(data) // RECORD):
        r = data[i * RECORD:(i + 1) * RECORD]
        (days,) = struct.unpack_from('<d', r, 25)
        size, pos, pos_ex = struct.unpack_from('<III', r, 211)
        ext = r[52:52 + min(r[51], 16)].decode('cp1250')
        dialled = r[69:69 + min(r[68], 31)].decode('cp1250')
        tariff = r[161:161 + min(r[160], 16)].decode('cp1250')
        (pulses,) = struct.unpack_from('<H', r, 138)
        (cost,) = struct.unpack_from('<q', r, 143)
        out.append({'days': days, 'ext': ext, 'dialled': dialled, 'size': size,
                    'at': pos_ex << 32 | pos, 'tariff': tariff, 'pulses': pulses,
                    'cost': cost})
    return out


def check(folder, want):
    problems = []
    regs = records(os.path.join(folder, 'Rejestracja.XR6'))
    if len(regs) < want:
        problems.append('%d calls registered, %d wanted' % (len(regs), want))
    local = os.path.join(folder, 'Local.XR6')
    if not os.path.exists(local) or len(records(local)) != len(regs):
        problems.append('Local.XR6 does not hold every call')
    days = glob.glob(os.path.join(folder, 'rec', '**', 'Rec_*.K6Q'), recursive=True)
    if not days:
        problems.append('no day recording file')
    for n, r in enumerate(regs):
        if r['ext'] != EXTENSION:
            problems.append('call %d: extension %r' % (n, r['ext']))
        if r['size'] == 0 or r['size'] == 0xFFFFFFFF:
            problems.append('call %d: no recording' % n)
            continue
        image = None
        for d in days:
            with open(d, 'rb') as f:
                f.seek(r['at'])
                chunk = f.read(r['size'])
            if len(chunk) == r['size'] and chunk[:4] == b'RIFF' and chunk[8:12] == b'WAVE':
                image = chunk
                break
        if image is None:
            problems.append('call %d: no WAV image at %d' % (n, r['at']))
            continue
        with tempfile.NamedTemporaryFile(suffix='.wav') as w:
            w.write(image)
            w.flush()
            rate = subprocess.run(['soxi', '-r', w.name], capture_output=True, text=True)
            secs = subprocess.run(['soxi', '-D', w.name], capture_output=True, text=True)
            if rate.returncode != 0 or rate.stdout.strip() != '8000':
                problems.append('call %d: sox reads no 8 kHz audio: %s' % (n, rate.stderr.strip()))
            elif not 2.0 <= float(secs.stdout) <= 9.0:
                problems.append('call %d: %s s of audio' % (n, secs.stdout.strip()))
    # Each call record of the recorder finds its recording well within the waits, and is priced
    # by the sample tariff: a local call of a few seconds is one pulse at 0,29 zł.
    for n, r in enumerate(regs):
        if r['dialled'] != DIALLED:
            problems.append('call %d: not joined with a call record (dialled %r)' % (n, r['dialled']))
        if r['tariff'] != TARIFF or r['pulses'] < 1 or r['cost'] != r['pulses'] * 2900:
            problems.append('call %d: priced as %r, %d pulse(s), %d/10000 zł'
                            % (n, r['tariff'], r['pulses'], r['cost']))
    text = os.path.join(folder, 'info', 'Rozmowy.txt')
    lines = open(text, 'rb').read().decode('cp1250').splitlines() if os.path.exists(text) else []
    if len(lines) != len(regs):
        problems.append('Rozmowy.txt has %d lines for %d calls' % (len(lines), len(regs)))
    for line in lines:
        fields = [f.strip() for f in line.split('\t')]
        if EXTENSION not in fields:
            problems.append('Rozmowy.txt line without the extension: %r' % line)
        prices = [f[:-2] for f in fields if f.endswith('zł')]
        if TARIFF not in fields or not prices or float(prices[0].replace(',', '.')) <= 0:
            problems.append('Rozmowy.txt line without its price: %r' % line)
    return problems


def stop(proc, name, wait=20):
    if proc.poll() is not None:
        return proc.returncode
    proc.send_signal(signal.SIGTERM)
    try:
        return proc.wait(wait)
    except subprocess.TimeoutExpired:
        log(name + ' did not stop in time; killed')
        proc.kill()
        proc.wait()
        return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--prog', required=True)
    ap.add_argument('--k6sim', required=True)
    ap.add_argument('--k5sim', required=True)
    ap.add_argument('--tariff', required=True)
    ap.add_argument('--folder')
    ap.add_argument('--scratch-parent')
    ap.add_argument('--check', type=int, default=0)
    ap.add_argument('--timeout', type=float, default=45)
    ap.add_argument('--wakeups', type=float, default=0)
    ap.add_argument('--idle', action='store_true')
    a = ap.parse_args()
    if a.wakeups:
        return wakeups(a)
    if a.scratch_parent:
        os.makedirs(a.scratch_parent, exist_ok=True)
    folder = os.path.abspath(a.folder or tempfile.mkdtemp(prefix='orvanta-sim-',
                                                          dir=a.scratch_parent))
    os.makedirs(folder, exist_ok=True)
    folder = folder.rstrip('/') + '/'
    # The program's folder is its data folder: the program is linked there, not copied.
    prog = os.path.join(folder, 'Orvanta_Prg')
    if os.path.lexists(prog):
        os.remove(prog)
    try:
        os.link(a.prog, prog)
    except OSError:
        log('%s lies on another file system than the program: copied' % folder)
        shutil.copy2(a.prog, prog)
    wav = make_calls_wav(folder)
    write_settings(folder)
    subprocess.run([a.tariff, folder, str(K5_INST)], check=True, stdout=subprocess.DEVNULL)
    env = dict(os.environ)
    if not env.get('DISPLAY') and not env.get('WAYLAND_DISPLAY'):
        env['QT_QPA_PLATFORM'] = 'offscreen'
    sim = subprocess.Popen([a.k6sim, '--levels', '100', '--wav', '0:' + wav, '--ports-map', folder, '1'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    # The recorder logs each call a little after the unit's call has ended.
    k5 = subprocess.Popen([a.k5sim, '-tcp=0', '-call=%s:%s:3:4' % (EXTENSION, DIALLED),
                           '-every=%d' % CYCLE_S, '-delay=%d' % (CYCLE_S + 1)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    server = None
    ok = True
    try:
        line = k5.stdout.readline().split()
        if len(line) != 2 or line[0] != 'tcp':
            log('the simulated recorder did not start')
            return 1
        write_recorder(folder, int(line[1].rsplit(':', 1)[1]))
        deadline = time.monotonic() + 5
        while not os.path.exists(folder + 'ports.map'):
            if sim.poll() is not None or time.monotonic() > deadline:
                log('the simulated unit did not start')
                return 1
            time.sleep(0.05)
        server = subprocess.Popen([prog], cwd=folder, env=env,
                                  stdout=None if not a.check else subprocess.DEVNULL)
        log('server process %d, data folder %s; a call every %d s on channel %d (number %s)'
            % (server.pid, folder, CYCLE_S, CHANNEL, EXTENSION))
        if not a.check:
            log('watch Rejestracja.XR6, info/Rozmowy.txt and rec/; Ctrl-C stops')
        seen = 0
        deadline = time.monotonic() + a.timeout
        while True:
            if server.poll() is not None:
                log('the server ended (status %d)' % server.returncode)
                ok = not a.check and server.returncode == 0
                break
            n = registered(folder)
            if n != seen:
                seen = n
                log('%d call(s) registered' % n)
            if a.check and n >= a.check:
                break
            if a.check and time.monotonic() > deadline:
                log('only %d call(s) registered in %.0f s' % (n, a.timeout))
                ok = False
                break
            time.sleep(0.2)
    except KeyboardInterrupt:
        pass
    finally:
        if server is not None and stop(server, 'the server') != 0:
            ok = False
        stop(sim, 'the simulated unit', 5)
        stop(k5, 'the simulated recorder', 5)
    if not a.check:
        return 0
    problems = check(folder, a.check)
    for p in problems:
        log(p)
    if ok and not problems:
        log('%d calls registered, stored and written as expected' % a.check)
        if not a.folder:
            shutil.rmtree(folder, ignore_errors=True)
        return 0
    return 1


def wakeups(a):
    folder = tempfile.mkdtemp(prefix='orvanta-wake-', dir=a.scratch_parent) + '/'
    prog = os.path.join(folder, 'Orvanta_Prg')
    try:
        os.link(a.prog, prog)
    except OSError:
        shutil.copy2(a.prog, prog)
    write_settings(folder, a.idle, k5=False)  # the unit alone: no recorder is polled
    env = dict(os.environ)
    env['QT_QPA_PLATFORM'] = 'offscreen'
    sim = server = None
    try:
        if not a.idle:
            sim = subprocess.Popen([a.k6sim, '--ports-map', folder, '1'],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
            deadline = time.monotonic() + 5
            while not os.path.exists(folder + 'ports.map'):
                if sim.poll() is not None or time.monotonic() > deadline:
                    log('the simulated unit did not start')
                    return 1
                time.sleep(0.05)
        server = subprocess.Popen([prog], cwd=folder, env=env, stdout=subprocess.DEVNULL)
        measure(server, a.wakeups)
        return 0
    finally:
        if server is not None:
            stop(server, 'the server')
        if sim is not None:
            stop(sim, 'the simulated unit', 5)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
