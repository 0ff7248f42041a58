"""A loopback SMTP server for the mail tests: stores every message it accepts.

Usage: smtp_sink.py FOLDER PORTFILE [LOGIN PASSWORD]
Each message becomes FOLDER/NNNN.eml (the data as received) and FOLDER/NNNN.env (envelope lines
"from=", "to=" and "login="), the .env written last. The chosen port is written to PORTFILE once
the server listens. With LOGIN and PASSWORD the server requires that login.
"""
import os
import signal
import socket
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

folder, portfile = sys.argv[1], sys.argv[2]
login = sys.argv[3].encode() if len(sys.argv) > 4 else None
password = sys.argv[4].encode() if len(sys.argv) > 4 else None


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(folder, "%04d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        login_used = getattr(session.auth_data, "login", b"") or b""
        who = login_used.decode()
        with open(base + ".tmp", "w") as f:
            f.write("from=%s\nto=%s\nlogin=%s\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos), who))
        os.rename(base + ".tmp", base + ".env")
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == login
          and auth_data.password == password)
    return AuthResult(success=ok, handled=False, auth_data=auth_data)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


kwargs = {}
if login is not None:
    kwargs = dict(authenticator=authenticate, auth_required=True, auth_require_tls=False)
port = free_port()
controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
with open(portfile + ".tmp", "w") as f:
    f.write(str(port))
os.rename(portfile + ".tmp", portfile)

done = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: done.set())
done.wait()
controller.stop()
