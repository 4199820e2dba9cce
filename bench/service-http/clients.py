#!/usr/bin/env python3
"""Latency of one request while other loopback clients hold connections open.

Usage: clients.py PORT TOKEN MODE [HOLDERS] [ROUNDS]
  MODE idle: HOLDERS keep-alive connections that made one request and now sit silent.
  MODE slow: HOLDERS connections that send their request headers a few bytes a second.
Prints "p50_ms max_ms" of ROUNDS fresh GET /api/auth/session requests made meanwhile.
Loopback only; every connection is closed before it exits.
"""

import socket
import statistics
import sys
import threading
import time


def request(token, extra=""):
    return (f"GET /api/auth/session HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            f"Authorization: Bearer {token}\r\n{extra}\r\n").encode()


def read_answer(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(body) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    return head


def connect(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=30)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def main():
    port, token, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    holders = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 20
    held = []
    stop = threading.Event()
    trickle = None
    for _ in range(holders):
        s = connect(port)
        if mode == "idle":
            s.sendall(request(token))
            read_answer(s)
        held.append(s)
    if mode == "slow":
        text = request(token)

        def drip():
            # A few bytes a second on every connection, never finishing the headers.
            sent = 0
            while not stop.is_set() and sent < len(text) - 4:
                for s in held:
                    try:
                        s.sendall(text[sent:sent + 2])
                    except OSError:
                        pass
                sent += 2
                stop.wait(0.5)

        trickle = threading.Thread(target=drip, daemon=True)
        trickle.start()
        time.sleep(0.3)

    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        s = connect(port)
        s.sendall(request(token, "Connection: close\r\n"))
        head = read_answer(s)
        times.append((time.perf_counter() - t0) * 1000)
        s.close()
        if not head.startswith(b"HTTP/1.1 200"):
            print(f"unexpected answer: {head[:60]!r}", file=sys.stderr)
            sys.exit(1)
        time.sleep(0.05)
    stop.set()
    if trickle:
        trickle.join()
    for s in held:
        s.close()
    print(f"{statistics.median(times):.2f} {max(times):.2f}")


if __name__ == "__main__":
    main()
