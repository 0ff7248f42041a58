"""Prints what the mail tests check of one stored message, one key=value a line.

Texts are printed as UTF-8; bytes as hexadecimal.
"""
import email
import email.header
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f)


def text(value):
    return str(email.header.make_header(email.header.decode_header(value)))


print("from=" + text(msg["From"]))
print("to=" + " ".join(text(msg["To"]).split()))
print("subject=" + text(msg["Subject"]))
print("date=" + msg["Date"])
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_filename():
        print("attach_name=" + part.get_filename())
        print("attach_hex=" + part.get_payload(decode=True).hex())
    else:
        print("body_charset=" + str(part.get_content_charset()))
        print("body_hex=" + part.get_payload(decode=True).hex())
