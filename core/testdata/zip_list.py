# Lists a ZIP archive with Python's zipfile: "ok" or "bad" after checking every member's CRC,
# then each member's name, size and CRC-32.
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
print('bad' if bad else 'ok')
for i in z.infolist():
    print(i.filename, i.file_size, '%08x' % i.CRC)
