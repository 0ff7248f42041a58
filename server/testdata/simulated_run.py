# The server on a machine without telephone hardware: a data folder wired to a simulated K6 unit
# (the K6Sim program on a pseudo-terminal, reached through ports.map) and a simulated K5 recorder
# (the K5Sim program on TCP). Every period of CYCLE_S seconds, counted from LEAD_S seconds after the
# unit's start (the server is up by then):
#   - the unit's analogue channel 1 plays a call (a voiced sound, DTMF digits, then silence: a WAV
#     file exactly one period long, so it keeps in step with the recorder) and the recorder logs a
#     call record of the channel's extension for it, every CYCLE_S seconds as well; the channel
#     records by level, the server pairs the recording with its call record by the extension;
#   - the phone of VoIP channel 9 makes a SIP call with RTP both ways, which the unit copies
#     to the server (with raw LAN frames of it while a monitor asks for them);
#   - an incoming call on the basic-rate ISDN line of channel 17, Q.931 on its D-channel.
# The server stores each call's audio, registers it, prices it by the sample tariff that the
# SampleTariff program writes into the folder with the product's table writers, and writes it to
# Rozmowy.txt. The settings are written by the SimulatedSetup program with the product's own
# settings writers; a folder that already holds settings keeps them (the operator's work): only the
# recorder's port, new at every run, is set, and the sample tariff is written only into a folder
# without a billing set-up.
#
#   simulated_run.py --prog ORVANTA_PRG --k6sim K6SIM --k5sim K5SIM --tariff SAMPLETARIFF
#                    --setup SIMULATEDSETUP [--folder DIR | --scratch-parent DIR] [--check N]
#                    [--timeout S] [--again] [--cut] [--wakeups S [--idle | --units N]]
#
# The program is linked into the folder (its folder is its data folder), copied only where the
# folder lies on another file system than the program; a fresh folder is made under
# --scratch-parent (the system's temporary folder without it).
# Without --check it runs until Ctrl-C and says what appears. With --check N it waits (at most
# --timeout seconds) until N calls of each kind are registered, stops everything and checks them
# with readers of its own: the register records, each call's WAV image cut from its day file (sox),
# the Rozmowy.txt lines. Exit status 0 when all holds. With --again it then does what an operator
# does between two runs on one folder (raises the pulse price in the tariff table, changes a setting
# through the settings store), runs and checks again, and checks that both changes held.
# With --cut the (last) run ends with a stop of the server alone 2 s into a period, while all three
# calls talk: the stop must register the SIP and ISDN calls with their numbers and the audio they
# had, and keep the analogue call's recording in the buffer folder for the next start.
# With --wakeups S it measures instead: the unit plays no call and no recorder is set up (with
# --idle there is no unit either and recording stays stopped); after 3 s of settling it counts the server
# process's wake-ups (voluntary context switches of all its threads, from /proc) and CPU time over S
# seconds, prints them a second and stops. With --units N as well, N units (modules 1-N) stream a
# tone on every channel, each recorded by its level as GSM with DSP (SimulatedSetup --units), and
# the server's system calls a second are counted too (with perf, where it may count them).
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
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'core', 'testdata'))
sys.dont_write_bytecode = True  # nothing written into the source tree
import write_settings_records as wsr  # noqa: E402
RECORD = 512
CHANNEL = 1          # unit channel 0 of module 1
EXTENSION = '201'    # the channel's number, shown in the registers
DTMF = '201'
DIALLED = '0221234567'  # the number of the recorder's call records
TARIFF = 'Warszawa'     # its direction in the sample tariff: a local call
# One period: a call of each kind in its first 4 s, the recorder's call record at 6 s (each call is
# registered by about 6.5 s), and a quiet stretch at its end, where a run that another follows is
# stopped with no call in flight: the devices first, then the server.
CYCLE_S = 10
RECORD_AT_S = 6
QUIET_S = (7.0, 8.5)
# Where a stop cuts every call of the period (--cut).
CUT_S = (2.0, 2.5)
# The unit is silent this long after its start, so the server is ready for the first period's calls.
LEAD_S = 6
PULSE = 2900         # the sample tariff's pulse, in ten-thousandths of a złoty
EDITED_PULSE = 3500  # the operator's price between two runs (--again)
EDITED_DELAY = 25    # and the operator's BillingDelayTime (20 as written)
# The signalled calls (SimulatedSetup's channels): the VoIP phone calls out, the ISDN line is
# called. Their times within the period keep them apart from the analogue call's recorder record.
VOIP_CHANNEL, VOIP_USER, VOIP_DIALLED = 9, '202', '0127654321'
ISDN_CHANNEL, ISDN_NUMBER, ISDN_CALLER = 17, '203', '0121112233'
ISDN_UNIT_CHANNEL = ISDN_CHANNEL - 1
TALK_S = 3
SIP_AT_S, ISDN_AT_S = 0.5, 1.0
DTMF_HZ = {'1': (697, 1209), '2': (697, 1336), '3': (697, 1477), '4': (770, 1209),
           '5': (770, 1336), '6': (770, 1477), '7': (852, 1209), '8': (852, 1336),
           '9': (852, 1477), '0': (941, 1336), '*': (941, 1209), '#': (941, 1477)}


def log(text):
    print('simulated run: ' + text, flush=True)


def sox(*args):
    subprocess.run(['sox', *args], check=True)


def make_calls_wav(folder):
    """One period of 8 kHz audio: a call of about 3 s (a voiced sound, the DTMF digits), then
    silence to the period's end, so the unit's loop and the recorder's period are one."""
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
    sox('-n', '-r', '8000', '-c', '1', '-b', '16', silence, 'trim', '0', str(CYCLE_S))
    parts.append(silence)
    out = os.path.join(folder, 'calls.wav')
    # Silence to the end of the period, counted in samples.
    sox(*parts, out, 'trim', '0', '%ds' % (CYCLE_S * 8000))
    for p in parts:
        os.remove(p)
    samples = subprocess.run(['soxi', '-s', out], capture_output=True, text=True, check=True)
    if int(samples.stdout) != CYCLE_S * 8000:
        raise SystemExit('simulated run: calls.wav holds %s samples, not one period' % samples.stdout.strip())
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


def syscall_counter(pid, seconds):
    """perf counting the process's system calls over the seconds, or None without perf."""
    perf = shutil.which('perf')
    if not perf:
        return None
    return subprocess.Popen([perf, 'stat', '-x', ',', '-e', 'raw_syscalls:sys_enter', '-p', str(pid),
                             '--', 'sleep', str(seconds)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def syscall_count(counter):
    if counter is None:
        return None
    _, err = counter.communicate()
    for line in err.splitlines():
        fields = line.split(',')
        if len(fields) > 2 and fields[2].startswith('raw_syscalls:sys_enter') and fields[0].isdigit():
            return int(fields[0])
    return None


def measure(server, seconds, settle=3, syscalls=False):
    time.sleep(settle)  # the start-up is over
    counter = syscall_counter(server.pid, seconds) if syscalls else None
    w0, c0 = process_counts(server.pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    w1, c1 = process_counts(server.pid)
    dt = time.monotonic() - t0
    text = 'wakeups_per_s=%.1f cpu_percent=%.2f' % ((w1 - w0) / dt, 100 * (c1 - c0) / dt)
    if syscalls:
        n = syscall_count(counter)
        text += ' syscalls_per_s=%s' % ('%.0f' % (n / seconds) if n is not None else 'n/a')
    print(text + ' seconds=%.1f' % dt, flush=True)


def setup(a, folder, recorder_port=None, idle=False):
    """The settings through the product's writers (SimulatedSetup); a folder that holds settings
    keeps them. The sample tariff only where there is no billing set-up yet."""
    cmd = [a.setup, folder] + (['--recorder-port', str(recorder_port)] if recorder_port else [])
    subprocess.run(cmd + (['--idle'] if idle else []), check=True, stdout=subprocess.DEVNULL)
    if recorder_port and not os.path.exists(os.path.join(folder, 'Rozlicz.K5P')):
        subprocess.run([a.tariff, folder, '1'], check=True, stdout=subprocess.DEVNULL)


def records(path):
    if not os.path.exists(path):
        return []
    data = open(path, 'rb').read()
    out = []
    for i in range(len(data) // RECORD):
        r = data[i * RECORD:(i + 1) * RECORD]
        (days,) = struct.unpack_from('<d', r, 25)
        size, pos, pos_ex = struct.unpack_from('<III', r, 211)

        def text(off, cap):
            return r[off + 1:off + 1 + min(r[off], cap)].decode('cp1250')
        (pulses,) = struct.unpack_from('<H', r, 138)
        (cost,) = struct.unpack_from('<q', r, 143)
        out.append({'days': days, 'typ': r[22], 'line': text(34, 16), 'ext': text(51, 16),
                    'dialled': text(68, 31), 'ddi': text(117, 15), 'size': size,
                    'at': pos_ex << 32 | pos, 'tariff': text(160, 16), 'pulses': pulses,
                    'cost': cost, 'id': text(443, 64)})
    return out


def kind(r):
    """Which of the period's calls a register record is."""
    if r['id'].startswith('sim-' + VOIP_USER + '-'):
        return 'voip'
    if r['id'].startswith('TEI='):
        return 'isdn'
    return 'analogue'


KINDS = ('analogue', 'voip', 'isdn')


def local_days():
    """Now as the registers date calls: days since 30 December 1899, local time."""
    return (time.time() + time.localtime().tm_gmtoff) / 86400 + 25569


def tally(regs, indexes):
    return {k: sum(1 for i in indexes if kind(regs[i]) == k) for k in KINDS}


def signalled_numbers(what, r):
    """What is wrong with the numbers a SIP or ISDN call took from its signalling."""
    if kind(r) == 'voip':
        if r['dialled'] != VOIP_DIALLED or r['ext'] != VOIP_USER:
            return ['%s: %r to %r, wanted %s to %s' % (what, r['ext'], r['dialled'], VOIP_USER,
                                                        VOIP_DIALLED)]
    elif r['dialled'] != ISDN_CALLER or ISDN_NUMBER not in (r['ext'], r['ddi']):
        return ['%s: %r from %r (number %r), wanted %s from %s'
                % (what, r['ext'], r['dialled'], r['ddi'], ISDN_NUMBER, ISDN_CALLER)]
    return []


def sox_audio(days, r):
    """The sample rate (text), seconds and sox's complaint of the call's WAV image; None when
    the call names no image."""
    image = wav_image(days, r)
    if image is None:
        return None
    with tempfile.NamedTemporaryFile(suffix='.wav') as w:
        w.write(image)
        w.flush()
        rate = subprocess.run(['soxi', '-r', w.name], capture_output=True, text=True)
        secs = subprocess.run(['soxi', '-D', w.name], capture_output=True, text=True)
    if rate.returncode != 0 or secs.returncode != 0:
        return '', 0.0, (rate.stderr + secs.stderr).strip()
    return rate.stdout.strip(), float(secs.stdout), ''


def day_files(folder):
    return glob.glob(os.path.join(folder, 'rec', '**', 'Rec_*.K6Q'), recursive=True)


def wav_image(days, r):
    """The call's WAV image cut from its day file, or None."""
    for d in days:
        with open(d, 'rb') as f:
            f.seek(r['at'])
            chunk = f.read(r['size'])
        if len(chunk) == r['size'] and chunk[:4] == b'RIFF' and chunk[8:12] == b'WAVE':
            return chunk
    return None


def check(folder, want, runs):
    """The calls of each run (lists of register indexes) that were registered before its stop:
    want of each kind in each. Those of every run after the first were priced after the
    operator's edit of the tariff."""
    problems = []
    every = records(os.path.join(folder, 'Rejestracja.XR6'))
    for n, picked in enumerate(runs):
        for k, got in tally(every, picked).items():
            if got < want:
                problems.append('run %d: %d %s call(s) registered, %d wanted' % (n + 1, got, k, want))
    indexes = [i for picked in runs for i in picked]
    regs = [every[i] for i in indexes]
    local = os.path.join(folder, 'Local.XR6')
    if not os.path.exists(local) or len(records(local)) != len(every):
        problems.append('Local.XR6 does not hold every call')
    days = day_files(folder)
    if not days:
        problems.append('no day recording file')
    for i, r in zip(indexes, regs):
        what = 'call %d (%s)' % (i, kind(r))
        if r['size'] == 0 or r['size'] == 0xFFFFFFFF:
            problems.append(what + ': no recording')
            continue
        audio = sox_audio(days, r)
        if audio is None:
            problems.append('%s: no WAV image at %d' % (what, r['at']))
            continue
        rate, secs, why = audio
        if rate != '8000':
            problems.append('%s: sox reads no 8 kHz audio: %s' % (what, why))
        elif not 2.0 <= secs <= 9.0:
            problems.append('%s: %s s of audio' % (what, secs))
        if kind(r) == 'analogue':
            # The recorder's call record found its recording well within the waits, and is priced
            # by the sample tariff: a local call of a few seconds is one pulse.
            if r['ext'] != EXTENSION or r['dialled'] != DIALLED:
                problems.append('%s: extension %r, dialled %r: not joined with its call record'
                                % (what, r['ext'], r['dialled']))
            pulse = PULSE if i in runs[0] else EDITED_PULSE
            if r['tariff'] != TARIFF or r['pulses'] < 1 or r['cost'] != r['pulses'] * pulse:
                problems.append('%s: priced as %r, %d pulse(s), %d/10000 zł'
                                % (what, r['tariff'], r['pulses'], r['cost']))
        else:
            problems += signalled_numbers(what, r)
    text = os.path.join(folder, 'info', 'Rozmowy.txt')
    lines = open(text, 'rb').read().decode('cp1250').splitlines() if os.path.exists(text) else []
    if len(lines) != len(every):
        problems.append('Rozmowy.txt has %d lines for %d calls' % (len(lines), len(every)))
    for line in [lines[i] for i in indexes if i < len(lines)]:
        fields = [f.strip() for f in line.split('\t')]
        if EXTENSION in fields:
            prices = [f[:-2] for f in fields if f.endswith('zł')]
            if TARIFF not in fields or not prices or float(prices[0].replace(',', '.')) <= 0:
                problems.append('Rozmowy.txt line without its price: %r' % line)
        elif VOIP_USER not in fields and ISDN_NUMBER not in fields:
            problems.append('Rozmowy.txt line without the channel\'s number: %r' % line)
    return problems


def check_cut(folder, cut):
    """The calls a stop cut cut['phase'] seconds into their period: the SIP and ISDN calls
    registered by the stop, once each, with their numbers and the audio they had talked (less what
    the call set-up and a busy machine take), the analogue call's recording left in the buffer
    folder, where the next start takes it in."""
    problems = []
    regs = records(os.path.join(folder, 'Rejestracja.XR6'))
    got = [regs[i] for i in cut['indexes']]
    kinds = sorted(kind(r) for r in got)
    if kinds != ['isdn', 'voip']:
        problems.append('the stop %.2f s into the period registered %s, not the SIP and the ISDN '
                        'call' % (cut['phase'], kinds))
    talk_from = {'voip': SIP_AT_S, 'isdn': ISDN_AT_S}
    days = day_files(folder)
    for r in got:
        k = kind(r)
        if k not in talk_from:
            continue
        what = 'the cut %s call' % k
        problems += signalled_numbers(what, r)
        talked = cut['phase'] - talk_from[k]
        audio = sox_audio(days, r) if r['size'] not in (0, 0xFFFFFFFF) else None
        secs = audio[1] if audio else None
        if secs is None or not talked - 0.7 <= secs <= talked + 0.5:
            problems.append('%s: %s s of audio after %.2f s of talk' % (what, secs, talked))
    kept = [n for n in cut['buffer'] if n.endswith('.tk6')]
    if len(kept) != 1 or not kept[0].startswith('Ch%02d_' % CHANNEL):
        problems.append('the buffer folder after the stop: %s, not the analogue call' % kept)
    return problems


def write_atomic(path, data):
    with open(path + '.edit~', 'wb') as f:
        f.write(data)
    os.replace(path + '.edit~', path)


def store_save(path, data):
    """A settings file saved as the product's store saves it (written here without its code): the
    compressed copy with its 28-byte header in _Store, stamped after the newest one, then the file."""
    folder, name = os.path.split(path)
    stem, ext = os.path.splitext(name)
    store = os.path.join(folder, '_Store')
    os.makedirs(store, exist_ok=True)
    stamps = [n[len(stem) + 1:-len(ext)] for n in os.listdir(store)
              if n.startswith('_' + stem) and n.endswith(ext) and len(n) == len(stem) + 15 + len(ext)]
    stamp = time.strftime('%Y%m%d%H%M%S')
    if stamps and max(stamps) >= stamp:
        stamp = str(int(max(stamps)) + 1)
    body = zlib.compress(bytes(data))
    header = struct.pack('<8siIid', b'QueldaMg', len(data), zlib.crc32(bytes(data)), len(body), local_days())
    write_atomic(os.path.join(store, '_%s%s%s' % (stem, stamp, ext)), header + body)
    write_atomic(path, bytes(data))


def journal(folder):
    """The lines of the settings store's journal Files.log (none when there is none)."""
    path = os.path.join(folder, 'Files.log')
    return open(path, 'rb').read().decode('cp1250').splitlines() if os.path.exists(path) else []


class OperatorEdits:
    """What an operator changes between two runs: the sample tariff's pulse price (in the table, as
    the tariff editor writes it) and the billing delay in the recording settings (through the
    store, as the settings windows save)."""

    TARIFF_PRICES = [78601, 78865 + 4 * 1, 78865 + 4 * 2]  # Jednostka, TablicaJed[1], [2]

    def __init__(self, folder):
        trf = bytearray(open(os.path.join(folder, 'Przyklad.TRF'), 'rb').read())
        for off in self.TARIFF_PRICES:
            struct.pack_into('<f', trf, off, EDITED_PULSE / 10000)
        write_atomic(os.path.join(folder, 'Przyklad.TRF'), trf)
        settings = os.path.join(folder, 'Nagrywanie.K5P')
        rec = bytearray(open(settings, 'rb').read())
        rec[wsr.REC_FIELDS['BillingDelayTime'][0]] = EDITED_DELAY
        store_save(settings, rec)
        self.journal_lines = len(journal(folder))

    def held(self, folder):
        problems = []
        trf = open(os.path.join(folder, 'Przyklad.TRF'), 'rb').read()
        if any(abs(struct.unpack_from('<f', trf, off)[0] - EDITED_PULSE / 10000) > 1e-6
               for off in self.TARIFF_PRICES):
            problems.append('the edited tariff was written over')
        rec = open(os.path.join(folder, 'Nagrywanie.K5P'), 'rb').read()
        if rec[wsr.REC_FIELDS['BillingDelayTime'][0]] != EDITED_DELAY:
            problems.append('the edited setting was undone')
        for line in journal(folder)[self.journal_lines:]:
            if 'FileCrcError' in line or 'FileRestoreFrom' in line or 'Damaged' in line:
                problems.append('Files.log: ' + line)
        damaged = glob.glob(os.path.join(folder, '*.damaged-*'))
        if damaged:
            problems.append('settings taken as damaged: %s' % damaged)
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


def link_program(a, folder):
    # The program's folder is its data folder: the program is linked there, not copied.
    prog = os.path.join(folder, 'Orvanta_Prg')
    if os.path.lexists(prog):
        os.remove(prog)
    try:
        os.link(a.prog, prog)
    except OSError:
        log('%s lies on another file system than the program: copied' % folder)
        shutil.copy2(a.prog, prog)
    return prog


def server_env():
    env = dict(os.environ)
    if not env.get('DISPLAY') and not env.get('WAYLAND_DISPLAY'):
        env['QT_QPA_PLATFORM'] = 'offscreen'
    return env


def start_unit(a, folder, wav=None, module=0):
    """K6Sim for module 1; its first line, printed once ports.map names it, is its device. With a
    module number instead, a unit of K6Sim's own layout that streams a tone on every channel."""
    if module:
        cmd = [a.k6sim, '--ports-map', folder, str(module), '--all', '--levels', '100']
        for ch in range(32):
            cmd += ['--tone', '%d:%d:-10' % (ch, 400 + 50 * ch + 7 * module)]
    else:
        cmd = [a.k6sim, '--ports-map', folder, '1', '--voip', '8:8']
    if wav:
        cmd += ['--levels', '100', '--wav', '0:' + wav, '--start-after', str(LEAD_S),
                '--tone', '%d:425:-10' % ISDN_UNIT_CHANNEL, '--period', str(CYCLE_S),
                '--sip-call', '%s:%s:%d:%g' % (VOIP_USER, VOIP_DIALLED, TALK_S, SIP_AT_S),
                '--isdn-call', '%d:%s:%s:%d:%g' % (ISDN_UNIT_CHANNEL, ISDN_CALLER, ISDN_NUMBER,
                                                   TALK_S, ISDN_AT_S)]
    sim = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if not sim.stdout.readline().startswith('/dev/'):
        stop(sim, 'the simulated unit', 5)
        return None
    return sim


def run(a, folder, want, picked, quiet_stop=False, cut=None):
    """One run of the server on the folder: until Ctrl-C, or with want until that many calls of
    each kind are registered (picked then lists their register indexes). With quiet_stop the
    server is stopped in a period's quiet stretch, so the next run on the folder finds no call
    cut short. With a cut dictionary it is stopped while the period's calls talk, and the dictionary
    gets where in the period that was, the register indexes of what the stop registered and the
    buffer folder's files after it. True when the run went as it should."""
    prog = link_program(a, folder)
    wav = make_calls_wav(folder)
    first = len(records(os.path.join(folder, 'Rejestracja.XR6')))
    sim = k5 = server = None
    ok = True
    try:
        sim = start_unit(a, folder, wav)
        if sim is None:
            log('the simulated unit did not start')
            return False
        unit_start = time.monotonic() + LEAD_S
        # The recorder counts the unit's period from where the unit's begins: its call record of
        # each analogue call comes RECORD_AT_S into the period, once the call has ended.
        k5 = subprocess.Popen([a.k5sim, '-tcp=0', '-call=%s:%s:3:4' % (EXTENSION, DIALLED),
                               '-every=%d' % CYCLE_S,
                               '-delay=%.3f' % (RECORD_AT_S - (time.monotonic() - unit_start))],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = k5.stdout.readline().split()
        if len(line) != 2 or line[0] != 'tcp':
            log('the simulated recorder did not start')
            return False
        setup(a, folder, int(line[1].rsplit(':', 1)[1]))
        server = subprocess.Popen([prog], cwd=folder, env=server_env(),
                                  stdout=None if not want else subprocess.DEVNULL)
        log('server process %d, data folder %s; every %d s a call on channel %d (number %s), '
            'a SIP call on channel %d (%s) and an ISDN call on channel %d (%s)'
            % (server.pid, folder, CYCLE_S, CHANNEL, EXTENSION, VOIP_CHANNEL, VOIP_USER,
               ISDN_CHANNEL, ISDN_NUMBER))
        if not want:
            log('watch Rejestracja.XR6, info/Rozmowy.txt and rec/; Ctrl-C stops')
        seen = None
        deadline = time.monotonic() + a.timeout
        while True:
            if server.poll() is not None:
                log('the server ended (status %d)' % server.returncode)
                ok = not want and server.returncode == 0
                break
            regs = records(os.path.join(folder, 'Rejestracja.XR6'))
            indexes = list(range(first, len(regs)))
            n = tally(regs, indexes)
            if n != seen:
                seen = n
                log('registered: %s' % ', '.join('%d %s' % (v, k) for k, v in n.items()))
            phase = (time.monotonic() - unit_start) % CYCLE_S
            ready = (not quiet_stop or QUIET_S[0] <= phase < QUIET_S[1]) and \
                (cut is None or CUT_S[0] <= phase < CUT_S[1])
            if want and min(n.values()) >= want and ready:
                picked[:] = indexes
                if quiet_stop:
                    # No call can begin while the server stops.
                    stop(sim, 'the simulated unit', 5)
                    stop(k5, 'the simulated recorder', 5)
                if cut is not None:
                    # The server alone: the devices go on with the calls while it stops.
                    cut['phase'] = (time.monotonic() - unit_start) % CYCLE_S
                    if stop(server, 'the server') != 0:
                        ok = False
                    cut['indexes'] = list(range(len(regs), len(records(os.path.join(folder, 'Rejestracja.XR6')))))
                    cut['buffer'] = sorted(os.listdir(os.path.join(folder, 'buffer')))
                break
            if want and time.monotonic() > deadline:
                log('not all in %.0f s' % a.timeout)
                ok = False
                break
            time.sleep(0.1)
    except KeyboardInterrupt:
        pass
    finally:
        if server is not None and stop(server, 'the server') != 0:
            ok = False
        if sim is not None:
            stop(sim, 'the simulated unit', 5)
        if k5 is not None:
            stop(k5, 'the simulated recorder', 5)
    return ok


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--prog', required=True)
    ap.add_argument('--k6sim', required=True)
    ap.add_argument('--k5sim', required=True)
    ap.add_argument('--tariff', required=True)
    ap.add_argument('--setup', required=True)
    ap.add_argument('--folder')
    ap.add_argument('--scratch-parent')
    ap.add_argument('--check', type=int, default=0)
    ap.add_argument('--timeout', type=float, default=60)
    ap.add_argument('--again', action='store_true')
    ap.add_argument('--cut', action='store_true')
    ap.add_argument('--wakeups', type=float, default=0)
    ap.add_argument('--idle', action='store_true')
    ap.add_argument('--units', type=int, default=0)
    a = ap.parse_args()
    if a.wakeups:
        return wakeups(a)
    if a.scratch_parent:
        os.makedirs(a.scratch_parent, exist_ok=True)
    folder = os.path.abspath(a.folder or tempfile.mkdtemp(prefix='orvanta-sim-',
                                                          dir=a.scratch_parent))
    os.makedirs(folder, exist_ok=True)
    folder = folder.rstrip('/') + '/'
    runs = [[]]
    cut = {} if a.cut and a.check else None
    ok = run(a, folder, a.check, runs[0], quiet_stop=a.again, cut=None if a.again else cut)
    if not a.check:
        return 0
    problems = check(folder, a.check, runs)
    if a.again and ok and not problems:
        edits = OperatorEdits(folder)
        log('the operator raised the pulse price and changed a setting; the same folder again')
        runs.append([])
        ok = run(a, folder, a.check, runs[1], cut=cut)
        problems = check(folder, a.check, runs) + edits.held(folder)
    if cut and ok:
        problems += check_cut(folder, cut)
    for p in problems:
        log(p)
    if ok and not problems:
        log('%d calls of each kind registered, stored and written as expected%s%s'
            % (a.check, ', twice, with the operator\'s changes kept' if a.again else '',
               '; a stop during the calls kept them' if cut else ''))
        if not a.folder:
            shutil.rmtree(folder, ignore_errors=True)
        return 0
    return 1


def wakeups(a):
    folder = tempfile.mkdtemp(prefix='orvanta-wake-', dir=a.scratch_parent) + '/'
    prog = link_program(a, folder)
    if a.units:
        subprocess.run([a.setup, folder, '--units', str(a.units)], check=True, stdout=subprocess.DEVNULL)
    else:
        setup(a, folder, idle=a.idle)  # the unit alone: no recorder is polled
    sims = []
    server = None
    try:
        for m in range(1, a.units + 1) if a.units else ([] if a.idle else [0]):
            sim = start_unit(a, folder, module=m)
            if sim is None:
                log('the simulated unit did not start')
                return 1
            sims.append(sim)
        env = server_env()
        env['QT_QPA_PLATFORM'] = 'offscreen'
        server = subprocess.Popen([prog], cwd=folder, env=env, stdout=subprocess.DEVNULL)
        # Every recording open and its files written a while before the count starts.
        measure(server, a.wakeups, settle=8 if a.units else 3, syscalls=bool(a.units))
        return 0
    finally:
        if server is not None:
            stop(server, 'the server')
        for sim in sims:
            stop(sim, 'the simulated unit', 5)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
