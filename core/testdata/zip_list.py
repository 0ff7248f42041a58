# Lists a ZIP archive with Python's zipfile: "ok" or "bad" after checking every member's CRC,
# then each member's name, size and CRC-32. With --times, each member's name and the date and
# time of its central directory entry instead: year month day hour minute second.
import sys, zipfile
times = '--times' in sys.argv
z = zipfile.ZipFile([a for a in sys.argv[1:] if a != '--times'][0])
bad = z.testzip()
print('bad' if bad else 'ok')
for i in z.infolist():
    if times:
        print(i.filename, *i.date_time)
    else:
        print(i.filename, i.file_size, '%08x' % i.CRC)
