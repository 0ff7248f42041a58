# Every program and script of the tree at its command line: --help prints the usage and ends with
# 0, an option it does not know ends it with 2 before anything starts (no display needed, nothing
# written, nothing installed or built), and the options the programs have always taken still work.
#
#   command_lines.py SOURCE_ROOT BUILD_DIR
#
# Each program runs in a scratch folder of its own, linked there, so one that started anyway
# would leave its files beside it.
import os
import shutil
import subprocess
import sys
import tempfile

source, build = sys.argv[1], sys.argv[2]
problems = []
# Neither a display nor the offscreen platform: a help or a refusal must not need one.
env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}

PROGRAMS = {
    'Orvanta_Prg': 'apps/Orvanta_Prg', 'Orvanta_Prg_x86': 'apps/Orvanta_Prg_x86', 'Lumo': 'apps/Lumo',
    'Install': 'apps/Install', 'Mebrin': 'apps/Mebrin', 'SampleTariff': 'SampleTariff',
    'SimulatedSetup': 'SimulatedSetup', 'K5Sim': 'K5Sim', 'K6Sim': 'K6Sim', 'K6UsbSim': 'K6UsbSim',
    'InstallPack': 'InstallPack',
}
SCRIPTS = ['scripts/run-server.sh', 'scripts/test.sh', 'scripts/crash-soak.sh',
           'scripts/install-deps.sh', 'scripts/services.sh', 'scripts/check_layers.py']

# (program, arguments, exit status, what stdout or stderr must hold); {dir} is the scratch folder.
CASES = [(name, ['--help'], 0, 'Usage:') for name in PROGRAMS] + [
    (name, ['--no-such-option'], 2, 'unknown option --no-such-option') for name in PROGRAMS] + [
    # A help request wins wherever it stands; Qt's options pass, their values are checked.
    ('Orvanta_Prg', ['-platform', 'offscreen', '-h'], 0, 'Usage:'),
    ('Orvanta_Prg', ['-platform'], 2, 'needs a value'),
    ('Orvanta_Prg', ['folder'], 2, 'unexpected argument folder'),
    ('Install', ['-ROOT=/x', '-style', 'fusion', '-?'], 0, 'Usage:'),
    ('Mebrin', ['-mcr'], 2, 'unknown option -mcr'),
    # The service's switches: any letter case, "/" for "-", a start argument.
    ('Lumo', ['-instance=north', '/INSTALL', '-Silent', '-unitdir={dir}/units', '-user=nobody'], 0,
     'Lumo1_north'),
    ('Lumo', ['-INSTANCE=north', '-uninstall', '-silent', '-unitdir={dir}/units'], 1,
     '"Lumo1_north" nie jest zainstalowana'),
    ('Lumo', ['-verbose'], 2, 'unknown option -verbose'),
    ('SampleTariff', ['{dir}', '2'], 0, 'profile 2'),
    ('SampleTariff', ['{dir}', 'two'], 2, 'profile is 0-8'),
    ('SampleTariff', ['--help-me'], 2, 'unknown option'),
    ('K6Sim', ['--levels'], 2, 'needs a value'),
    ('K6Sim', ['--sip-call', '202:0123:3:0'], 2, 'calls need --period'),
    ('K5Sim', ['-call=201'], 2, '-call=EXT:NUMBER:SECONDS:PORT'),
    ('InstallPack', ['a', 'b'], 2, 'Usage:'),
    ('InstallPack', ['-level=3', '-h'], 0, 'Usage:'),
    ('K6UsbSim', [], 2, '--socket is needed'),
] + [(s, ['--help'], 0, 'Usage') for s in SCRIPTS] + [
    (s, ['--no-such-option'], 2, '') for s in SCRIPTS] + [
    # The scripts refuse before installing or building anything.
    ('scripts/run-server.sh', ['--folder', 'x'], 2, 'belongs to --simulated'),
    ('scripts/run-server.sh', ['--simulated', '--check'], 2, 'needs a value'),
    ('scripts/crash-soak.sh', ['many'], 2, 'not a whole number'),
    ('scripts/services.sh', ['restart', '{dir}'], 2, 'unknown action'),
]


def command(name, args, folder):
    if name in PROGRAMS:
        prog = os.path.join(build, PROGRAMS[name])
        if not os.path.exists(prog):
            return None
        own = os.path.join(folder, os.path.basename(prog))
        try:
            os.link(prog, own)
        except OSError:
            shutil.copy2(prog, own)
        return [own] + args
    path = os.path.join(source, name)
    return (['python3', '-B', path] if name.endswith('.py') else ['bash', path]) + args


for name, args, status, text in CASES:
    with tempfile.TemporaryDirectory() as folder:
        args = [a.replace('{dir}', folder) for a in args]
        cmd = command(name, args, folder)
        if cmd is None:
            continue  # a program this configuration does not build
        before = set(os.listdir(folder))
        try:
            r = subprocess.run(cmd, cwd=folder, env=env, capture_output=True, text=True, timeout=30)
        except subprocess.TimeoutExpired:
            problems.append('%s %s: still running after 30 s' % (name, ' '.join(args)))
            continue
        what = '%s %s' % (name, ' '.join(args))
        if r.returncode != status:
            problems.append('%s: status %d, wanted %d; stderr: %s' % (what, r.returncode, status,
                                                                       r.stderr.strip()[:300]))
        out = r.stdout if status == 0 else r.stderr
        if text not in out:
            problems.append('%s: %r not in its %s: %s' % (what, text, 'stdout' if status == 0 else 'stderr',
                                                          out.strip()[:300]))
        if status == 2 and r.stdout:
            problems.append('%s: a refusal printed on stdout: %s' % (what, r.stdout.strip()[:200]))
        if status == 2 or args[-1:] in (['--help'], ['-h'], ['-?']):
            left = set(os.listdir(folder)) - before
            if left:
                problems.append('%s: left %s behind' % (what, sorted(left)))

for p in problems:
    print(p)
print('%d case(s), %d problem(s)' % (len(CASES), len(problems)))
sys.exit(1 if problems else 0)
