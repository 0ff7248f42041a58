#!/usr/bin/env python3
"""A fake Morvel I/O box on loopback, written from the box's description: it reads 16-byte
frames and answers each with "OK", with silence or with junk.

usage: morvel_box.py FOLDER

It listens on 127.0.0.1 at a free port and writes the port to FOLDER/port. Each connection
appends "conn N" to FOLDER/log, each frame "frame N HEX" (N: the connection). Before each
answer it reads FOLDER/mode: "ok" (the default), "silent" (no answer, the connection stays) or
"junk" (answers "NO").
"""
import os
import socket
import sys
import threading

folder = sys.argv[1]
lock = threading.Lock()


def log(line):
    with lock:
        with open(os.path.join(folder, "log"), "a") as f:
            f.write(line + "\n")


def mode():
    try:
        with open(os.path.join(folder, "mode")) as f:
            return f.read().strip() or "ok"
    except OSError:
        return "ok"


def serve(conn, n):
    with conn:
        buf = b""
        while True:
            try:
                data = conn.recv(64)
            except OSError:
                return
            if not data:
                return
            buf += data
            while len(buf) >= 16:
                frame, buf = buf[:16], buf[16:]
                m = mode()  # read first: a test that sees the frame may then change it
                log("frame %d %s" % (n, frame.hex().upper()))
                try:
                    if m == "ok":
                        conn.sendall(b"OK")
                    elif m == "junk":
                        conn.sendall(b"NO")
                except OSError:
                    return


def main():
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", 0))
    srv.listen(16)
    tmp = os.path.join(folder, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(srv.getsockname()[1]))
    os.rename(tmp, os.path.join(folder, "port"))
    n = 0
    while True:
        conn, _ = srv.accept()
        n += 1
        log("conn %d" % n)
        threading.Thread(target=serve, args=(conn, n), daemon=True).start()


if __name__ == "__main__":
    main()
