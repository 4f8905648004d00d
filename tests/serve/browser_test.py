"""The playground in a real browser: headless Chromium driven over the DevTools protocol.

    python3 browser_test.py PIPETTE_BINARY OUTPUT_DIR

Types a misspelled pipe and sees its squiggle, its message on hover and its fix; applies the
fix and sees the result; completes a command word; evaluates over a dataset; loads a case from
an address; evaluates JSON Lines; and writes screenshots into OUTPUT_DIR. The protocol runs over
a pipe (--remote-debugging-pipe), so the browser opens no port; it loads only the test's own
server on 127.0.0.1 and ends with the test. Exits 77 (skipped, with a message) when no Chromium
is installed.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from server_process import Server

BINARY = None
OUTPUT = None
SKIPPED = 77


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome", "chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """Chromium with the protocol on its descriptors 3 (commands in) and 4 (answers out)."""

    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="pipette-browser-")
        commands_read, self.commands = os.pipe()
        self.answers, answers_write = os.pipe()
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-extensions",
                 "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                 "--window-size=1000,900", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")

        def descriptors():
            os.dup2(commands_read, 3)
            os.dup2(answers_write, 4)

        self.process = subprocess.Popen([executable, *flags], pass_fds=(3, 4),
                                        preexec_fn=descriptors, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(commands_read)
        os.close(answers_write)
        self.next_id = 0
        self.buffer = b""
        self.session = None

    def send(self, method, params=None, timeout=20):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session and not method.startswith("Target."):
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        end = time.monotonic() + timeout
        while True:
            for answer in self.read_messages(end):
                if answer.get("id") == self.next_id:
                    if "error" in answer:
                        raise RuntimeError("%s: %s" % (method, answer["error"]))
                    return answer.get("result", {})

    def read_messages(self, end):
        import select
        while b"\0" not in self.buffer:
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError("the browser did not answer")
            ready, _, _ = select.select([self.answers], [], [], left)
            if ready:
                chunk = os.read(self.answers, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser ended")
                self.buffer += chunk
        messages = []
        while b"\0" in self.buffer:
            raw, self.buffer = self.buffer.split(b"\0", 1)
            messages.append(json.loads(raw))
        return messages

    def open(self, url):
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.navigate(url)

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})
        self.wait("document.readyState === 'complete' && document.body.dataset.commands === 'loaded'")

    def js(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True})
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait(self, expression, seconds=10):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if self.js(expression):
                return
            time.sleep(0.05)
        raise AssertionError("never true in the page: " + expression)

    def center(self, selector):
        return self.js("(() => { const r = document.querySelector(%s).getBoundingClientRect(); "
                       "return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))

    def click(self, selector):
        x, y = self.center(selector)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                   "clickCount": 1})

    def hover(self, selector):
        x, y = self.center(selector)
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})

    def type_into(self, selector, text):
        """Focuses the field, selects what it holds and types `text` in its place."""
        self.click(selector)
        self.js("document.querySelector(%s).select()" % json.dumps(selector))
        self.send("Input.insertText", {"text": text})

    def key(self, key, code):
        for kind in ("keyDown", "keyUp"):
            self.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": {"Tab": 9}.get(key, 0)})

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        try:
            self.send("Browser.close", timeout=5)
        except (RuntimeError, TimeoutError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)
        shutil.rmtree(self.profile, ignore_errors=True)


def text_of(selector):
    return "document.querySelector(%s).textContent" % json.dumps(selector)


class PlaygroundTest(unittest.TestCase):
    loads = 0

    @classmethod
    def setUpClass(cls):
        cls.server = Server(BINARY)
        cls.browser = Browser(find_browser())
        cls.browser.open(cls.server.url + "/#pipe=static%3AAtEst")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.stop()

    def setUp(self):
        # Each test starts from a page loaded afresh, its switches as a new visitor finds them.
        self.browser.navigate(self.case_url(pipe="static:AtEst"))

    def case_url(self, **fields):
        PlaygroundTest.loads += 1
        return "%s/?load=%d#%s" % (self.server.url, PlaygroundTest.loads,
                                   urllib.parse.urlencode(fields, quote_via=urllib.parse.quote))

    def test_a_misspelled_pipe_is_underlined_with_its_fix_and_the_fix_mends_it(self):
        b = self.browser
        b.type_into("#pipe", "static:Bob | strtolowr")
        b.wait("[...document.querySelectorAll('#pipe-editor mark.error')]"
               ".some(m => m.textContent === 'strtolowr')")
        b.wait("document.querySelector('#diagnostics button.fix')?.textContent === 'Fix: strtolower'")
        self.assertIn("did you mean 'strtolower'", b.js(text_of("#diagnostics")))
        b.hover("#pipe-editor mark.error")
        b.wait("document.getElementById('pipe').title.includes(\"did you mean 'strtolower'\")")
        os.makedirs(OUTPUT, exist_ok=True)
        b.screenshot(os.path.join(OUTPUT, "playground-diagnostic.png"))
        b.click("#diagnostics button.fix")
        b.wait("document.getElementById('pipe').value === 'static:Bob | strtolower'")
        b.wait(text_of("#result-text") + " === 'bob'")
        self.assertEqual(b.js(text_of("#result-kind")), "string")
        self.assertEqual(b.js("document.querySelectorAll('#pipe-editor mark').length"), 0)
        self.assertIn("pipe=static%3ABob+%7C+strtolower", b.js("location.hash"))

    def test_a_command_word_is_completed_with_its_signature(self):
        b = self.browser
        b.type_into("#pipe", "static:ab | subst")
        b.wait("!document.getElementById('completions').hidden")
        self.assertIn("substr START [LENGTH]", b.js(text_of("#completions")))
        b.key("Tab", "Tab")
        b.wait("document.getElementById('pipe').value === 'static:ab | substr:'")

    def test_a_pipe_is_evaluated_over_the_dataset_and_its_errors_are_placed(self):
        b = self.browser
        b.type_into("#dataset", '{"name": "AtEst", "n": 7}')
        b.type_into("#pipe", "index:name | strtoupper")
        b.wait(text_of("#result-text") + " === 'ATEST'")
        b.type_into("#dataset", '{"name":\n x}')
        b.wait(text_of("#dataset-error") + ".startsWith('line 2, column 2: json: invalid character')")
        b.wait("!!document.querySelector('#dataset-editor mark.error')")
        b.type_into("#pipe", "index:missing | strtoupper")
        b.type_into("#dataset", '{"name": "x"}')
        b.wait(text_of("#result-messages") + ".includes('index not found: missing')")
        b.wait("document.querySelector('#pipe-editor mark.failed')?.textContent === 'strtoupper'")

    def test_a_case_loads_from_its_address(self):
        b = self.browser
        b.navigate(self.case_url(pipe="index:n | add:1", dataset='{"n": 41}'))
        b.wait(text_of("#result-text") + " === '42'")
        self.assertEqual(b.js(text_of("#result-kind")), "int64")
        b.navigate(self.case_url(pipe="static:a | md55", lenient="1"))
        b.wait(text_of("#result-text") + " === '0cc175b9c0f1b6a831c399e269772661'")
        self.assertTrue(b.js("document.getElementById('lenient').checked"))

    def test_the_extras_switch_changes_the_commands_and_is_kept_in_the_address(self):
        b = self.browser
        b.type_into("#pipe", "static:abc | contains:b")
        b.wait(text_of("#result-text") + " === 'true'")
        b.click("#extras")
        b.wait(text_of("#diagnostics") + ".includes(\"unknown command 'contains'\")")
        self.assertIn("extras=0", b.js("location.hash"))

    def test_json_lines_give_one_row_per_record(self):
        b = self.browser
        b.navigate(self.case_url(pipe="index:name | strtolower", tab="lines",
                                 lines='{"name":"AtEst"}\n{"x":1}\n{"name":"Bob"}'))
        b.wait("document.querySelectorAll('#records tbody tr').length === 3")
        rows = b.js("[...document.querySelectorAll('#records tbody tr')]"
                    ".map(r => [...r.cells].map(c => c.textContent))")
        self.assertEqual([r[:3] for r in rows],
                         [["1", "string", "atest"], ["2", "error", "<nil>"],
                          ["3", "string", "bob"]])
        self.assertIn("index not found: name", rows[1][3])
        os.makedirs(OUTPUT, exist_ok=True)
        b.screenshot(os.path.join(OUTPUT, "playground-lines.png"))


    def test_json_lines_set_writes_each_record_back_and_stays_in_the_address(self):
        b = self.browser
        b.navigate(self.case_url(pipe="index:name", tab="lines",
                                 lines='{"name":"AtEst", "n":1.0e+2}\n{"n":2}'))
        b.wait("document.querySelectorAll('#records tbody tr').length === 2")
        b.type_into("#set", "low=index:name | strtolowr")
        b.wait(text_of("#set-diagnostics") + ".includes(\"--set low: error: command 2: unknown command "
               "'strtolowr'; did you mean 'strtolower'?\")")
        b.type_into("#set", "low=index:name | strtolower")
        b.wait("document.querySelector('#records tbody tr')?.cells[2].textContent === "
               "'{\"name\":\"AtEst\", \"n\":1.0e+2,\"low\":\"atest\"}'")
        rows = b.js("[...document.querySelectorAll('#records tbody tr')]"
                    ".map(r => [...r.cells].map(c => c.textContent))")
        self.assertEqual([r[:3] for r in rows], [["1", "record", '{"name":"AtEst", "n":1.0e+2,"low":"atest"}'],
                                                 ["2", "unchanged", '{"n":2}']])
        self.assertIn("--set low: command 2:", rows[1][3])
        self.assertEqual(b.js(text_of("#set-diagnostics")), "")
        self.assertIn("set=low%3Dindex%3Aname+%7C+strtolower", b.js("location.hash"))
        os.makedirs(OUTPUT, exist_ok=True)
        b.screenshot(os.path.join(OUTPUT, "playground-lines-set.png"))
        # The address brings the field back.
        b.navigate(self.case_url(tab="lines", lines='{"a":"x"}', set="u=index:a | strtoupper"))
        b.wait("document.querySelector('#records tbody tr')?.cells[2].textContent === "
               "'{\"a\":\"x\",\"u\":\"X\"}'")
        self.assertEqual(b.js("document.getElementById('set').value"), "u=index:a | strtoupper")

if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    OUTPUT = sys.argv.pop(1)
    if find_browser() is None:
        print("SKIPPED: no Chromium on PATH (install Debian's chromium to run the browser tests)")
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
