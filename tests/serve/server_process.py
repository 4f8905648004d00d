"""A `pipette serve` of the tests' own: started on a free loopback port, stopped at the end.

Every request goes to 127.0.0.1 and has a timeout, so that a test never waits for long.
"""
import json
import os
import signal
import subprocess
import time
import urllib.error
import urllib.request


class Server:
    def __init__(self, binary, *args, env=None):
        self.process = subprocess.Popen(
            [binary, "serve", "--port", "0", *args], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.banner = self.process.stderr.readline().decode()
        prefix = "pipette: serving the playground at http://127.0.0.1:"
        if not self.banner.startswith(prefix):
            self.stop()
            raise RuntimeError("the server did not start: " + self.banner)
        self.port = int(self.banner[len(prefix):].split("/")[0])
        self.url = "http://127.0.0.1:%d" % self.port

    def request(self, method, path, body=None, headers=None, timeout=20):
        """The status and the decoded JSON (or the text) of a response."""
        data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
        # Sent as the page sends it (urllib's default label is a form).
        sent = {"Content-Type": "application/json"} if data is not None else {}
        sent.update(headers or {})
        req = urllib.request.Request(self.url + path, data=data, method=method, headers=sent)
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                status, raw, kind = response.status, response.read(), response.headers
        except urllib.error.HTTPError as error:
            status, raw, kind = error.code, error.read(), error.headers
        if kind.get("Content-Type", "").startswith("application/json"):
            return status, json.loads(raw)
        return status, raw.decode()

    def post(self, path, body, **kwargs):
        return self.request("POST", path, body, **kwargs)

    def processes(self):
        """The processes below the server, as (pid, name, state) in the order of /proc: its keeper
        "pipette-keep", the helper "pipette-fork" and the evaluations "pipette-eval"."""
        table = {}
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % pid) as stat:
                    text = stat.read()
            except OSError:
                continue
            name = text[text.index("(") + 1:text.rindex(")")]
            fields = text.rsplit(")", 1)[1].split()
            table[int(pid)] = (int(fields[1]), name, fields[0])
        below, found = {self.process.pid}, []
        for _ in range(4):
            for pid, (parent, name, state) in table.items():
                if parent in below and pid not in below:
                    below.add(pid)
                    found.append((pid, name, state))
        return found

    def children(self):
        """The evaluations the server has running."""
        return [pid for pid, name, _ in self.processes() if name != "pipette-keep"
                and name != "pipette-fork"]

    def rss_kib(self, pid=None):
        """The resident memory of the server, or of the process `pid`; 0 once it has ended."""
        try:
            status = open("/proc/%d/status" % (pid or self.process.pid))
        except OSError:
            return 0
        with status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stderr.close()
        return self.process.returncode


def wait_until(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()
