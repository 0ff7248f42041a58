# The settings of a data folder in which the server records the calls of a simulated unit and pairs
# them with a simulated recorder's call records, for the crash tests (tests/support/CrashKit.h):
# channels 1..N record by the audio level, each is extension 2NN and pairs by it; the recorder is
# K5 instance 1 over TCP on loopback; the unit is module 1, reached through ports.map.
#
#   crash_settings.py FOLDER --channels N --wait S --export M --k5port P
#                     [--sql HOST PORT USER PASSWORD] [--spool-max ROWS]
#
# Writes Nagrywanie.K5P, Rejestr.K5P and Profil.K5P (and quelda.inf with --spool-max), and makes
# the folders rec/, buffer/, info/ and share/ it names.
import argparse
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'core', 'testdata'))
sys.dont_write_bytecode = True
import write_settings_records as wsr  # noqa: E402

REC_SIZE = 125619
K5_REC = 73008
K5_INST = 1
CONFIG_AT = 55499
# Two analogue cards of eight channels, two ISDN cards: the simulated unit's default layout.
CARDS = [(0x10, 8, 8, 0, 8), (0x10, 8, 8, 8, 8), (0x21, 16, 0, 16, 8), (0x31, 16, 0, 24, 8)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('folder')
    ap.add_argument('--channels', type=int, required=True)
    ap.add_argument('--wait', type=int, required=True)
    ap.add_argument('--export', type=int, required=True)
    ap.add_argument('--k5port', type=int, required=True)
    ap.add_argument('--sql', nargs=4)
    ap.add_argument('--spool-max', type=int)
    a = ap.parse_args()
    folder = a.folder.rstrip('/') + '/'
    buf = bytearray(REC_SIZE)
    for name, sub in {'RecMainDir': 'rec', 'RecBufferDir': 'buffer', 'InfoDir': 'info',
                      'ShareDir': 'share'}.items():
        os.makedirs(folder + sub, exist_ok=True)
        wsr.put(buf, wsr.REC_FIELDS[name][0], 's255', folder + sub + '/')

    def field(name, index, value):
        base, strides, firsts, kind = wsr.REC_FIELDS[name]
        off = base + ((index - firsts[0]) * strides[0] if strides else 0)
        wsr.put(buf, off, kind, value)

    field('Autostart', 0, 1)
    field('K6Enabled', 0, 1)
    field('K5Enabled', 0, 1)
    field('BillingDelayTime', 0, a.wait)
    field('AutoExportMode', 0, a.export)
    field('ModuleKind', 1, ord('R'))
    field('ModuleIdentity', 1, '~~1')
    for ch in range(1, a.channels + 1):
        field('ChannelPabxPairing', ch, 2)
        field('ChannelDelayTime', ch, a.wait)
        field('ChannelControlMode', ch, 5)
        field('ChannelTriggerLevel', ch, 30)
        field('ChannelHoldLevel', ch, 20)
        field('ChannelSilenceOff', ch, 1)
        field('ChannelNumber', ch, '2%02d' % ch)
        field('ChannelType', ch, 'Analogowy')
    if a.sql:
        host, port, user, password = a.sql
        field('SqlHost', 0, host)
        field('SqlPort', 0, int(port))
        field('SqlUser', 0, user)
        field('SqlPassword', 0, password)
    for s, (kind, reply, cmd, first, count) in enumerate(CARDS):
        buf[CONFIG_AT + s] = reply
        buf[CONFIG_AT + 8 + s] = cmd
        buf[CONFIG_AT + 16 + s] = first
        buf[CONFIG_AT + 24 + s] = count
        buf[CONFIG_AT + 32 + s] = kind
    buf[CONFIG_AT + 42] = 32
    with open(folder + 'Nagrywanie.K5P', 'wb') as f:
        f.write(buf)

    table = bytearray(9 * K5_REC)
    r = K5_REC * K5_INST
    table[r + 2] = 4  # over the network
    address = b'127.0.0.1'
    table[r + 787] = len(address)
    table[r + 788:r + 788 + len(address)] = address
    struct.pack_into('<H', table, r + 804, a.k5port)
    with open(folder + 'Rejestr.K5P', 'wb') as f:
        f.write(table)
    profiles = bytearray(80)
    profiles[K5_INST - 1] = 1  # a K5 recorder
    with open(folder + 'Profil.K5P', 'wb') as f:
        f.write(profiles)
    if a.spool_max is not None:
        with open(folder + 'quelda.inf', 'wb') as f:
            f.write(b'sql_spool_max=%d\r\n' % a.spool_max)


if __name__ == '__main__':
    main()
