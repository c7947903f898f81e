"""A TCP link of limited rate to an X server, standing in for a slow network.

    rate_limit_proxy.py TARGET_PORT BYTES_PER_SECOND PORT_FILE

Listens on the first free port from 6100 on (an X display number is its port less 6000), writes
that port to PORT_FILE, and forwards every connection to 127.0.0.1:TARGET_PORT, each direction
at most BYTES_PER_SECOND. Small socket buffers on its side, so that the client's writes wait as
on a real slow link instead of vanishing into the buffers of a local one.
"""
import os
import socket
import sys
import threading
import time

CHUNK = 16384
BUFFER = 65536


def forward(source, target, rate):
    due = time.monotonic()
    try:
        while True:
            data = source.recv(CHUNK)
            if not data:
                break
            target.sendall(data)
            # Each chunk takes its time on the link; idle time is not saved up for a burst.
            due = max(due, time.monotonic() - 0.01) + len(data) / rate
            delay = due - time.monotonic()
            if delay > 0:
                time.sleep(delay)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def main():
    target_port, rate, port_file = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, BUFFER)
    for port in range(6100, 7000):
        try:
            listener.bind(("127.0.0.1", port))
            break
        except OSError:
            continue
    listener.listen(8)
    with open(port_file + ".tmp", "w") as f:
        f.write(f"{port}\n")
    os.rename(port_file + ".tmp", port_file)
    while True:
        client, _ = listener.accept()
        server = socket.create_connection(("127.0.0.1", target_port))
        for s in (client, server):
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, BUFFER)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, BUFFER)
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for a, b in ((client, server), (server, client)):
            threading.Thread(target=forward, args=(a, b, rate), daemon=True).start()


if __name__ == "__main__":
    main()
