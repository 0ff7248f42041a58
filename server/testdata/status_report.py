"""Splits the server's status report line into its 17 groups and checks each group's shape.

Usage: status_report.py FILE   (the line as the report file holds it, Windows-1250, CR LF)
Prints one "key=value" line per fact the test compares; exits 1 with a reason when a group does
not have the shape the report's description gives.
"""
import re
import sys

raw = open(sys.argv[1], "rb").read().decode("cp1250")
lines = raw.split("\r\n")
line = lines[-2] if lines[-1] == "" else lines[-1]


def fail(why):
    print("error=" + why)
    sys.exit(1)


if not line.endswith(" END"):
    fail("no END")
body = line[:-4]
parts = body.split(";")
# groups 1-7, 8, 9, 10, 11, 12 (two parts), 13, 14, 15, then 16 (and 17 = " END")
if len(parts) != 11:
    fail("parts %d" % len(parts))
head = parts[0].split(",")
if len(head) != 6 + 20 + 4 + 8 + 4 + 8 + 3:
    fail("head fields %d" % len(head))
m = re.match(r"^(.*)(\d{4}-\d{2}-\d{2})$", head[0])
if not m:
    fail("date")
print("prefix=" + m.group(1))
print("date=" + m.group(2))
if not re.match(r"^\d{2}:\d{2}:\d{2}$", head[1]):
    fail("time")
print("time=" + head[1])
numbers = head[2:6] + head[6:26] + head[26:30] + head[30:38] + head[50:53]
for n in numbers:
    if not n.isdigit():
        fail("number " + n)
print("bytes_received=" + head[2])
print("link_quality_1=" + head[6])
print("usb_resets=" + head[26])
for h in head[38:42]:
    if not re.match(r"^[0-9A-F]{4}$", h):
        fail("link state " + h)
print("link_state_1=" + head[38])
for h in head[42:50]:
    if not re.match(r"^[0-9A-F]{2}$", h):
        fail("module state " + h)
print("module_states=" + "".join(head[42:50]))
print("recordings_total=" + head[50])
for i, ch in ((1, "R"), (2, "P")):
    if len(parts[i]) != 256 or set(parts[i]) - {ch, "_"}:
        fail("channel row %d" % i)
print("recording=" + ",".join(str(i + 1) for i, c in enumerate(parts[1]) if c == "R"))
print("playback=" + ",".join(str(i + 1) for i, c in enumerate(parts[2]) if c == "P"))
lcd = parts[3].split(",")
if len(lcd) != 257 or lcd[256] != "":
    fail("lcd")
print("lcd_5=" + lcd[4])
phones = parts[4].split(",")
if len(phones) != 257 or any(not re.match(r"^[0-9A-F]{4}[0-9A-F]{12}[0-9A-F][0-9A-F]{2}[0-9A-F]{6}$", p)
                             for p in phones[:256]):
    fail("phones")
print("phone_1=" + phones[0])
if not re.match(r"^-?\d+$", parts[5]) or not parts[6].isdigit():
    fail("k5/p7")
print("k5_link=" + parts[5])
scripts = parts[7].split(",")
if len(scripts) != 257 or any(not re.match(r"^[R_][E_]-?\d+$", s) for s in scripts[:256]):
    fail("scripts")
print("script_3=" + scripts[2])
for i, name in ((8, "p7"), (9, "k5line")):
    cells = parts[i].split(",")
    if len(cells) != 257 or any(not re.match(r"^[0-9A-F]{2}$", c) for c in cells[:256]):
        fail(name)
    print(name + "_1=" + cells[0])
drives = parts[10].split(",")
if len(drives) != 7 or drives[6] != "" or not all(d.isdigit() for d in drives[:6]):
    fail("drives")
print("drives=" + ",".join("0" if d == "0" else "n" for d in drives[:6]))
print("groups=17")
