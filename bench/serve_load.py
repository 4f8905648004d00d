#!/usr/bin/env python3
"""Load on the playground's server: requests per second, latency and memory, on loopback only.

    python3 bench/serve_load.py build/release/cli/pipette [--requests N] [--clients C]

Starts its own `pipette serve --port 0`, sends N requests (default 4000: three compiles for each
evaluation, the mix of a person typing) from C clients (default 8) over keep-alive connections
to 127.0.0.1, and stops by itself after at most 120 seconds whatever is left. Prints the requests
per second and the median and 99th-percentile latency of each kind, and the server's resident
memory before, halfway through and after the run (flat memory: no request leaves any behind),
and that of the processes that fork its evaluations.
"""
import argparse
import http.client
import json
import os
import socket
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "serve"))
from server_process import Server  # noqa: E402

LIMIT_SECONDS = 120
COMPILE = {"pipe": "index:name | strtolowr | prefix:b | md55"}
EVALUATE = {"pipe": "index:name | strtolower | strtoupper | prefix:b | md5",
            "dataset": json.dumps({"name": "AtEst", "n": 7, "tags": ["a", "b", "c"]})}


def client(port, jobs, results, deadline):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.connect()
    # As browsers do: a request's body is not held back behind its headers.
    connection.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for kind in jobs:
        if time.monotonic() > deadline:
            break
        body = json.dumps(COMPILE if kind == "compile" else EVALUATE)
        start = time.perf_counter()
        connection.request("POST", "/api/" + kind, body, {"Content-Type": "application/json"})
        response = connection.getresponse()
        answer = response.read()
        results.append((kind, time.perf_counter() - start, response.status))
        if response.status != 200:
            print("  %s: status %d: %s" % (kind, response.status, answer.decode()[:200]))
    connection.close()


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--requests", type=int, default=4000)
    parser.add_argument("--clients", type=int, default=8)
    args = parser.parse_args()
    server = Server(args.binary)
    try:
        kinds = ["compile", "compile", "compile", "evaluate"]
        jobs = [kinds[i % 4] for i in range(min(args.requests, 100000))]
        per_client = [jobs[i::args.clients] for i in range(args.clients)]
        results = []
        deadline = time.monotonic() + LIMIT_SECONDS
        # The processes that stay beside the server (its keeper and the helper that forks the
        # evaluations, where there are such) are measured with it.
        staying = []

        def measure():
            staying[:] = [pid for pid, name, _ in server.processes()
                          if name in ("pipette-keep", "pipette-fork")]
            return server.rss_kib(), sum(server.rss_kib(pid) for pid in staying)

        memory = [measure()]
        threads = [threading.Thread(target=client, args=(server.port, j, results, deadline))
                   for j in per_client]
        start = time.perf_counter()
        for t in threads:
            t.start()
        while any(t.is_alive() for t in threads):
            if len(memory) == 1 and len(results) >= len(jobs) // 2:
                memory.append(measure())
            time.sleep(0.01)
        elapsed = time.perf_counter() - start
        memory.append(measure())
    finally:
        server.stop()
    failed = sum(1 for _, _, status in results if status != 200)
    print("%d requests in %.2f s from %d clients: %.0f requests/s, %d not 200"
          % (len(results), elapsed, args.clients, len(results) / elapsed, failed))
    for kind in ("compile", "evaluate"):
        times = [t * 1000 for k, t, _ in results if k == kind]
        if times:
            print("  %-8s %5d: median %.2f ms, p99 %.2f ms"
                  % (kind, len(times), statistics.median(times), percentile(times, 0.99)))
    print("  server memory (RSS): %s KiB before, halfway, after"
          % ", ".join(str(m[0]) for m in memory))
    if staying:
        print("  its keeper and helper (RSS together): %s KiB before, halfway, after"
              % ", ".join(str(m[1]) for m in memory))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
