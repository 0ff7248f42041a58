"""A loopback SMTP server for the mail tests: stores every message it accepts.

Usage: smtp_sink.py [--starttls] [--port=N] FOLDER PORTFILE [LOGIN PASSWORD]
Each message becomes FOLDER/NNNN.eml (the data as received) and FOLDER/NNNN.env (envelope lines
"from=", "to=", "login=" and "tls=" 1 or 0), the .env written last. The chosen port is written to
PORTFILE once the server listens. With LOGIN and PASSWORD the server requires that login. With
--starttls the server offers STARTTLS (without requiring it) with a self-signed certificate for
127.0.0.1 that it makes first with openssl: FOLDER/cert.pem and FOLDER/key.pem. With --port=N it
listens on that port instead of a free one.
"""
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

args = sys.argv[1:]
starttls = '--starttls' in args
fixed_port = [int(a[7:]) for a in args if a.startswith('--port=')]
args = [a for a in args if a != '--starttls' and not a.startswith('--port=')]
folder, portfile = args[0], args[1]
login = args[2].encode() if len(args) > 3 else None
password = args[3].encode() if len(args) > 3 else None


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
            f.write("from=%s\nto=%s\nlogin=%s\ntls=%d\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos),
                                                          who, session.ssl is not None))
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
if starttls:
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    kwargs["tls_context"] = context
port = fixed_port[0] if fixed_port else free_port()
controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
with open(portfile + ".tmp", "w") as f:
    f.write(str(port))
os.rename(portfile + ".tmp", portfile)

done = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: done.set())
done.wait()
controller.stop()
