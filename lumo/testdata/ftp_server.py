# pyftpdlib on a free loopback port, serving the folder argv[1]: user "lumo" may delete, user
# "keep" may not. The port it got is written to the file argv[2] once it listens.
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.disable(logging.CRITICAL)
a = DummyAuthorizer()
a.add_user('lumo', 'haslo', sys.argv[1], perm='elradfmw')
a.add_user('keep', 'haslo', sys.argv[1], perm='elr')
h = FTPHandler
h.authorizer = a
h.passive_ports = None
h.auth_failed_timeout = 0.05
s = FTPServer(('127.0.0.1', 0), h)
with open(sys.argv[2] + '.tmp', 'w') as f:
    f.write(str(s.address[1]))
import os
os.rename(sys.argv[2] + '.tmp', sys.argv[2])
s.serve_forever()
