# Independent reader of a register file (.XR6, .ARA): 512-byte call records, read with Python's
# struct module from the published offsets. A trailing partial record is ignored.
#
#   register_reader.py [--priced] PATH   prints one line per record:
#                             index date time NumerAbonenta RecSize RecPos RecPosEx
#                             and with --priced, after a TAB: NumerWybrany, NazwaTaryfy,
#                             LicznikImp and CenaRozmowy in zł, TAB-separated
import datetime
import struct
import sys

RECORD = 512


def short_string(data, off, cap):
    n = min(data[off], cap)
    return data[off + 1:off + 1 + n].decode('cp1250')


def date_time(days):
    # Days since 1899-12-30, the fraction being the time of day; printed to the second.
    base = datetime.datetime(1899, 12, 30)
    t = base + datetime.timedelta(days=days)
    t = t + datetime.timedelta(microseconds=500000)  # to the nearest second
    return t.strftime('%Y-%m-%d %H:%M:%S')


def main(path, priced):
    data = open(path, 'rb').read()
    for i in range(len(data) // RECORD):
        r = data[i * RECORD:(i + 1) * RECORD]
        (days,) = struct.unpack_from('<d', r, 25)
        rec_size, rec_pos, rec_pos_ex = struct.unpack_from('<III', r, 211)
        line = '%d %s %s %d %d %d' % (i, date_time(days), short_string(r, 51, 16), rec_size,
                                      rec_pos, rec_pos_ex)
        if priced:
            (pulses,) = struct.unpack_from('<H', r, 138)
            (cost,) = struct.unpack_from('<q', r, 143)  # ten-thousandths of a złoty
            line += '\t' + '\t'.join([short_string(r, 68, 31), short_string(r, 160, 16),
                                       str(pulses), '%d,%04d zł' % divmod(cost, 10000)])
        print(line)


if __name__ == '__main__':
    args = sys.argv[1:]
    main(args[-1], '--priced' in args[:-1])
