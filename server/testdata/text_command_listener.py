#!/usr/bin/env python3
"""A network recorder's text-command port for the K5 relay tests.

Listens on 127.0.0.1 at a free port, prints the port, then serves the given number of
lines: each line ended by CR LF is answered "ANSWER " followed by the line, and printed. A
connection may carry several lines; the listener takes the next connection when one closes. Written from the text commands' description alone.
"""
import socket
import sys


def main():
    count = int(sys.argv[1])
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.bind(("127.0.0.1", 0))
    srv.listen(4)
    srv.settimeout(20)
    print(srv.getsockname()[1], flush=True)
    served = 0
    while served < count:
        conn, _ = srv.accept()
        conn.settimeout(10)
        data = b""
        while served < count:
            while b"\r\n" not in data:
                piece = conn.recv(256)
                if not piece:
                    break
                data += piece
            if b"\r\n" not in data:
                break
            raw, data = data.split(b"\r\n", 1)
            line = raw.decode("cp1250")
            conn.sendall(("ANSWER " + line + "\r\n").encode("cp1250"))
            print(line, flush=True)
            served += 1
        conn.close()


if __name__ == "__main__":
    main()
