"""The playground's JSON API and its bounds, against a running `pipette serve`.

    python3 api_test.py PIPETTE_BINARY
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

from server_process import Server, wait_until

# The md5 digest of "b@y", written out, so that a Python whose OpenSSL refuses md5 runs these
# tests too.
MD5_OF_B_AT_Y = "2b207c4a466faa775547b34093770215"

BINARY = None
# Over a chain of case changes of a 50 MB string of two-byte letters a pipe runs for seconds:
# past the deadline.
SLOW_PIPE = "static:\u00e9 | strrepeat:25000000" + " | strtoupper | strtolower" * 100 + " | md5"


class ApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(BINARY)

    @classmethod
    def tearDownClass(cls):
        if cls.server.stop() != 0:
            raise AssertionError("the server did not end with status 0")

    def post(self, path, body, **kwargs):
        return self.server.post(path, body, **kwargs)

    def test_compile_gives_diagnostics_in_bytes_and_characters_with_fixes(self):
        status, r = self.post("/api/compile", {"pipe": "static:é | strtolowr | md55"})
        self.assertEqual(status, 200)
        self.assertFalse(r["ok"])
        self.assertEqual(r["fixed"], "static:é | strtolower | md5")
        first, second = r["diagnostics"]
        self.assertEqual(first, {
            "severity": "error", "code": "unknown_command", "command": 2,
            "message": "unknown command 'strtolowr'; did you mean 'strtolower'?",
            "offset": 12, "length": 9, "charOffset": 11, "charLength": 9,
            "fix": {"offset": 12, "length": 9, "charOffset": 11, "charLength": 9,
                    "replacement": "strtolower"}})
        self.assertEqual((second["command"], second["offset"], second["charOffset"]), (3, 24, 23))
        self.assertEqual(r["commands"], [])

    def test_compile_of_a_good_pipe_gives_its_commands_and_warnings(self):
        status, r = self.post("/api/compile", {"pipe": "index:name | strpad:5:x:weird | md5"})
        self.assertEqual(status, 200)
        self.assertTrue(r["ok"])
        self.assertEqual([(c["number"], c["offset"], c["length"]) for c in r["commands"]],
                         [(1, 0, 10), (2, 13, 16), (3, 32, 3)])
        self.assertEqual([d["severity"] for d in r["diagnostics"]], ["warning"])
        self.assertIsNone(r["fixed"])

    def test_evaluate_gives_result_kind_json_and_warnings(self):
        cases = [
            ({"pipe": "index:name | strtolower", "dataset": '{"name": "AtEst"}'},
             ("string", "atest", '"atest"')),
            ({"pipe": "index:n | add:1", "dataset": '{"n": 41}'}, ("int64", "42", "42")),
            ({"pipe": "", "dataset": '{"b": [1, 2.5], "a": null}'},
             ("anymap", "map[a:<nil> b:[1 2.5]]", '{"a":null,"b":[1,2.5]}')),
            ({"pipe": "static:AtEst | strtolower | strtoupper | prefix:b | md5"},
             ("string", "4af495c96410505856078f6548d8aed7", '"4af495c96410505856078f6548d8aed7"')),
        ]
        for request, (kind, text, json_text) in cases:
            with self.subTest(request["pipe"]):
                status, r = self.post("/api/evaluate", request)
                self.assertEqual(status, 200)
                self.assertTrue(r["ok"], r)
                self.assertEqual((r["kind"], r["result"], r["json"]), (kind, text, json_text))

    def test_evaluate_gives_the_failing_command_span_and_warnings(self):
        status, r = self.post("/api/evaluate", {"pipe": "index:missing | strtoupper",
                                                "dataset": '{"name": "x"}'})
        self.assertEqual(status, 200)
        self.assertFalse(r["ok"])
        self.assertEqual(r["stage"], "evaluate")
        self.assertEqual([(w["message"], w["command"]) for w in r["warnings"]],
                         [("index not found: missing", 1)])
        self.assertEqual((r["error"]["command"], r["error"]["offset"], r["error"]["length"]),
                         (2, 16, 10))
        self.assertEqual(r["error"]["message"], "strtoupper is not a valid command for value of type nil")

    def test_lenient_evaluates_what_does_not_compile(self):
        status, strict = self.post("/api/evaluate", {"pipe": "static:a | md55"})
        self.assertEqual((status, strict["stage"], strict["ok"]), (200, "compile", False))
        self.assertEqual(strict["diagnostics"][0]["fix"]["replacement"], "md5")
        status, lenient = self.post("/api/evaluate", {"pipe": "static:a | md55", "lenient": True})
        self.assertEqual((status, lenient["ok"]), (200, True))
        self.assertEqual(lenient["result"], "0cc175b9c0f1b6a831c399e269772661")

    def test_extras_are_on_as_in_the_tool_and_can_be_switched_off(self):
        status, r = self.post("/api/evaluate", {"pipe": "static:abc | contains:b"})
        self.assertEqual((status, r["ok"], r["result"], r["kind"]), (200, True, "true", "bool"))
        status, r = self.post("/api/evaluate", {"pipe": "static:abc | contains:b", "extras": False})
        self.assertEqual((r["stage"], r["diagnostics"][0]["message"]),
                         ("compile", "unknown command 'contains'"))
        status, r = self.post("/api/compile", {"pipe": "static:abc | contains:b", "extras": False})
        self.assertFalse(r["ok"])
        _, extras = self.server.request("GET", "/api/commands")
        _, builtin = self.server.request("GET", "/api/commands?extras=0")
        words = lambda r: {w for c in r["commands"] for w in c["words"]}
        self.assertIn("contains", words(extras))
        self.assertNotIn("contains", words(builtin))
        self.assertLess(words(builtin), words(extras))

    def test_dataset_errors_have_their_own_place(self):
        status, r = self.post("/api/evaluate", {"pipe": "index:a", "dataset": '{"a": 1,\n  "é": x}'})
        self.assertEqual(status, 200)
        self.assertEqual(r["stage"], "dataset")
        self.assertEqual(r["datasetError"], {
            "message": "json: invalid character 'x' at offset 17", "offset": 17,
            "charOffset": 16, "line": 2, "column": 8})
        status, r = self.post("/api/evaluate", {"pipe": "", "dataset": "[1]"})
        self.assertIn("not an object", r["datasetError"]["message"])

    def test_a_byte_order_mark_starting_the_dataset_is_skipped_as_the_tool_skips_it(self):
        # The tool's message counts bytes after the mark; the place is in the text as given.
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "dataset.json")
            for dataset, result in [('\ufeff{"a": "x"}', "x"), ('\ufeff{"a": x}', None)]:
                with self.subTest(dataset=dataset):
                    with open(path, "w", encoding="utf-8") as out:
                        out.write(dataset)
                    status, r = self.post("/api/evaluate", {"pipe": "index:a", "dataset": dataset})
                    self.assertEqual(status, 200, r)
                    tool = subprocess.run([BINARY, "-d", path, "index:a"], capture_output=True,
                                          text=True)
                    self.assertEqual(r.get("result"), result)
                    if result is not None:
                        self.assertEqual(tool.stdout, result + "\n")
                    else:
                        self.assertEqual(tool.stderr, "pipette: %s: %s\n"
                                         % (path, r["datasetError"]["message"]))
                        self.assertEqual((r["datasetError"]["charOffset"],
                                          r["datasetError"]["column"]), (7, 8))

    def test_json_lines_give_one_result_per_record(self):
        lines = '{"name":"AtEst","n":3}\n\n{"x":1}\nnot json\n{"name":"Bob","n":9}\n'
        status, r = self.post("/api/evaluate", {"pipe": "index:name | strtolower", "lines": lines})
        self.assertEqual(status, 200)
        self.assertEqual([(rec["line"], rec["ok"], rec.get("result")) for rec in r["records"]],
                         [(1, True, "atest"), (3, False, None), (4, False, None),
                          (5, True, "bob")])
        self.assertEqual(r["records"][1]["warnings"][0]["message"], "index not found: name")
        self.assertIn("invalid character", r["records"][2]["recordError"]["message"])
        status, r = self.post("/api/evaluate", {"pipe": "index:name", "lines": lines,
                                                "where": "index:n | eq:9"})
        self.assertEqual([(rec["line"], rec["kept"]) for rec in r["records"]],
                         [(1, False), (3, False), (4, False), (5, True)])

    def test_a_byte_order_mark_is_skipped_at_the_start_of_the_records_as_the_tool_skips_it(self):
        # Only the first: one that starts another line is a byte of that line, a bad record.
        mark = "\ufeff"
        lines = mark + '{"name":"AtEst"}\n' + mark + '{"name":"Bob"}\n{"name":"Cy"}\n'
        for body, args in [({"pipe": "index:name | strtolower"}, ["index:name | strtolower"]),
                           ({"set": "n=index:name | length"}, ["--set", "n=index:name | length"])]:
            with self.subTest(args=args):
                status, r = self.post("/api/evaluate", dict(body, lines=lines))
                self.assertEqual(status, 200, r)
                tool = subprocess.run([BINARY, "-l", *args], input=lines.encode(),
                                      capture_output=True)
                records = r["records"]
                self.assertEqual([(rec["line"], rec["ok"]) for rec in records],
                                 [(1, True), (2, False), (3, True)])
                # The tool writes a line for each good record (and <nil> for the bad one).
                self.assertEqual([records[0]["result"], records[2]["result"]],
                                 tool.stdout.decode().splitlines()[::2])
                self.assertEqual(tool.stderr.decode().splitlines(),
                                 ["line 2: error: " + records[1]["recordError"]["message"]])

    def test_set_writes_each_record_back_with_its_members_as_the_tool_does(self):
        lines = ('{"id":7, "email":"Ann@X.org","n":1.0e+2}\n'
                 '{"email":"b@y","h":0,"h":1}\n'
                 '{"id":8}\n'
                 '{"email":"c@z","n":1}\n'
                 '[1]\n')
        body = {"lines": lines, "where": "index:id | != 8",
                "set": "h=index:email | strtolower | md5\r\n\nlen=index:email | length"}
        status, r = self.post("/api/evaluate", body)
        self.assertEqual(status, 200, r)
        self.assertEqual([s["name"] for s in r["setDiagnostics"]], ["h", "len"])
        records = r["records"]
        self.assertEqual([(rec["line"], rec["kept"], rec["ok"]) for rec in records],
                         [(1, True, True), (2, True, True), (3, False, True), (4, True, True),
                          (5, False, False)])
        # Every byte but the members set stays; a key given twice is set once, at its first place.
        self.assertEqual(records[0]["result"],
                         '{"id":7, "email":"Ann@X.org","n":1.0e+2,'
                         '"h":"d249273c41f89b03bc92f5bf33fa4b96","len":9}')
        self.assertEqual(records[1]["result"], '{"email":"b@y","h":"%s","len":3}'
                         % MD5_OF_B_AT_Y)
        # The tool gives the same lines.
        tool = subprocess.run([BINARY, "-l", "--where", body["where"],
                               "--set", "h=index:email | strtolower | md5",
                               "--set", "len=index:email | length"],
                              input=lines, capture_output=True, text=True)
        self.assertEqual(tool.stdout.splitlines(),
                         [rec["result"] for rec in records if rec["kept"]])

    def test_set_reaches_nested_members_by_their_paths_as_the_tool_does(self):
        lines = ('{"user": {"email": "Ann@X.org", "id": 1}, "n": 1.0e+2}\n'
                 '{"n": 2}\n'
                 '{"user": "ann"}\n')
        sets = ["user.low=@ user.email | ?? none | strtolower",
                '"a.b".c=static:x']
        status, r = self.post("/api/evaluate", {"lines": lines, "set": "\n".join(sets)})
        self.assertEqual(status, 200, r)
        self.assertEqual([s["error"] for s in r["setDiagnostics"]], [None, None])
        results = [rec["result"] for rec in r["records"]]
        tool = subprocess.run([BINARY, "-l", *[a for s in sets for a in ("--set", s)]],
                              input=lines, capture_output=True, text=True)
        self.assertEqual(results, tool.stdout.splitlines())
        self.assertEqual(results[:2], ['{"user": {"email": "Ann@X.org", "id": 1,"low":"ann@x.org"}, '
                                       '"n": 1.0e+2,"a.b":{"c":"x"}}',
                                       '{"n": 2,"user":{"low":"none"},"a.b":{"c":"x"}}'])
        # A path through a member that is no object leaves the line as it was, with the reason.
        third = r["records"][2]
        self.assertEqual((third["ok"], third["result"]), (False, '{"user": "ann"}'))
        self.assertEqual(third["error"]["set"], "user.low")
        self.assertIn("user is a string, not an object", third["error"]["message"])
        self.assertIn("user is a string, not an object", tool.stderr)

    def test_a_set_that_fails_leaves_the_record_unchanged_with_the_error(self):
        status, r = self.post("/api/evaluate", {
            "lines": '{"a":"x"}\n{"a":2.5}\n',
            "set": "u=index:a | strtoupper\nw=index:missing"})
        self.assertEqual(status, 200, r)
        first, second = r["records"]
        self.assertEqual((first["ok"], first["result"]), (True, '{"a":"x","u":"X","w":null}'))
        self.assertEqual([(w["set"], w["message"]) for w in first["warnings"]],
                         [("w", "index not found: missing")])
        self.assertEqual((second["ok"], second["result"]), (False, '{"a":2.5}'))
        self.assertEqual((second["error"]["set"], second["error"]["command"]), ("u", 2))

    def test_set_lines_are_checked_before_any_record(self):
        cases = [
            ("h=index:email | md55", "h", None, "unknown command 'md55'; did you mean 'md5'?"),
            ("no equals sign", None, '--set needs PATH=PIPE, not "no equals sign"', None),
            ("a=static:x\na=static:y", "a", '--set "a" given twice', None),
            ("a=static:x\na.b=static:y", "a.b", '--set "a.b" lies inside --set "a"', None),
            ("a.b=static:x\na=static:y", "a", '--set "a" holds --set "a.b"', None),
            ("a..b=static:x", "a..b", '--set: "a..b" is no path: empty part at byte 3', None),
        ]
        for text, name, error, message in cases:
            with self.subTest(text):
                status, r = self.post("/api/evaluate", {"lines": '{"email":"a"}', "set": text})
                self.assertEqual((status, r["ok"], r["stage"]), (200, False, "compile"))
                last = r["setDiagnostics"][-1]
                self.assertEqual(last["error"], error)
                if name is not None:
                    self.assertEqual(last["name"], name)
                if message is not None:
                    self.assertEqual(last["diagnostics"][0]["message"], message)
                    self.assertEqual(last["diagnostics"][0]["offset"], 14)
        status, r = self.post("/api/evaluate", {"pipe": "md5", "lines": "{}", "set": "a=md5"})
        self.assertEqual(status, 422)
        self.assertIn('takes no "pipe"', r["error"])
        status, r = self.post("/api/evaluate", {"lines": "{}", "set": "a=static:" + "x" * 17000})
        self.assertEqual(status, 413)

    def test_commands_are_the_table_of_the_tool(self):
        status, r = self.server.request("GET", "/api/commands")
        self.assertEqual(status, 200)
        by_word = {w: c for c in r["commands"] for w in c["words"]}
        self.assertEqual(by_word["substr"]["signature"], "substr START [LENGTH]")
        self.assertEqual([a["optional"] for a in by_word["substr"]["arguments"]], [False, True])
        # The tool lists the built-in commands by their words, the extras by their signatures.
        listed = subprocess.run([BINARY, "--commands"], capture_output=True, text=True,
                                check=True).stdout
        tool_tokens = set(listed.split())
        extra_lines = {line.strip() for line in listed.splitlines() if line.startswith("  ")}
        for command in r["commands"]:
            with self.subTest(command["signature"]):
                if command["extra"]:
                    self.assertTrue(any(line.startswith(command["signature"] + " ")
                                        for line in extra_lines))
                else:
                    self.assertLessEqual(set(command["words"]), tool_tokens)
        self.assertIn("strtolower", by_word)

    def test_page_and_its_files_are_served_with_a_policy(self):
        for path, marker in [("/", "<textarea id=\"pipe\""), ("/app.js", "api('/api/compile'"),
                             ("/style.css", ".backdrop")]:
            with self.subTest(path):
                status, text = self.server.request("GET", path)
                self.assertEqual(status, 200)
                self.assertIn(marker, text)

    def test_a_body_is_json_whatever_its_content_type_says(self):
        # `curl -d` and most clients label a body as a form; the API reads JSON up to its own
        # bound all the same, and only past that bound says the body is too large.
        dataset = json.dumps({"a": "x" * 20000})
        for kind in ["application/x-www-form-urlencoded", "text/plain", "application/json"]:
            with self.subTest(kind):
                body = json.dumps({"pipe": "index:a | length", "dataset": dataset}).encode()
                status, r = self.server.post("/api/evaluate", body, headers={"Content-Type": kind})
                self.assertEqual((status, r.get("result")), (200, "20000"))
                status, r = self.server.post("/api/compile", json.dumps(
                    {"pipe": "md5", "x": "y" * 20000}).encode(), headers={"Content-Type": kind})
                self.assertEqual((status, r.get("ok")), (200, True))
                status, r = self.server.post("/api/evaluate", b" " * (1024 * 1024 + 1),
                                             headers={"Content-Type": kind})
                self.assertEqual((status, r), (413, {
                    "error": "request body too large (more than 1048576 bytes)"}))

    def test_bounds_give_json_errors(self):
        big_pipe = "static:" + "a" * 5000
        cases = [
            (b"x" * (1024 * 1024 + 1), 413, "request body too large (more than 1048576 bytes)"),
            ({"pipe": big_pipe}, 413, '"pipe" too large (5007 bytes; at most 4096)'),
            ({"pipe": "", "dataset": " " * (512 * 1024 + 1)}, 413,
             '"dataset" too large (524289 bytes; at most 524288)'),
            ({"pipe": "", "lines": "{}\n" * 101}, 413, "too many records (at most 100)"),
            ({"pipe": "static:a | strrepeat:2000000"}, 422,
             "result too large (2000000 bytes; the playground shows at most 1048576)"),
            (b"not json", 422, "the request body is not a JSON object"),
            (b"[1, 2]", 422, "the request body is not a JSON object"),
            (b'{"pipe": 5}', 422, '"pipe" must be a string'),
            (b'{"pipe": "\xff"}', 422, "the request body is not a JSON object"),
        ]
        for body, status, message in cases:
            with self.subTest(message):
                got, r = self.post("/api/evaluate", body)
                self.assertEqual((got, r), (status, {"error": message}))
        got, r = self.post("/api/compile", {"pipe": big_pipe})
        self.assertEqual(got, 413)

    def test_a_slow_pipe_is_stopped_at_the_deadline_and_its_process_ends(self):
        start = time.monotonic()
        status, r = self.post("/api/evaluate", {"pipe": SLOW_PIPE})
        elapsed = time.monotonic() - start
        self.assertEqual((status, r), (422, {"error": "the evaluation took longer than 2000 ms and was stopped"}))
        self.assertLess(elapsed, 10)
        self.assertTrue(wait_until(lambda: not self.server.children(), 5))
        status, r = self.post("/api/compile", {"pipe": "md5"})
        self.assertEqual(status, 200)

    def test_concurrent_slow_pipes_do_not_stop_the_server(self):
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            futures = [pool.submit(self.post, "/api/evaluate", {"pipe": SLOW_PIPE}, timeout=60)
                       for _ in range(8)]
            statuses = [f.result()[0] for f in futures]
        self.assertEqual(statuses, [422] * 8)
        self.assertTrue(wait_until(lambda: not self.server.children(), 5))
        status, r = self.post("/api/evaluate", {"pipe": "static:ok"})
        self.assertEqual((status, r["result"]), (200, "ok"))

    def test_evaluations_forked_beside_compiles_all_answer(self):
        # A process forked while another thread held a lock (the library's, the allocator's:
        # AddressSanitizer's has its own) would wait for it until its deadline; compiles and
        # evaluations at once must all answer at once.
        def mix(i):
            if i % 2:
                return self.post("/api/evaluate", {"pipe": "index:a | strtoupper | md5",
                                                   "dataset": '{"a": "x%d"}' % i})[0]
            return self.post("/api/compile", {"pipe": "index:a | strtolowr | md55 | sha1"})[0]

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            statuses = list(pool.map(mix, range(3000)))
        self.assertEqual(statuses, [200] * 3000)

    def test_other_hosts_and_paths_are_refused(self):
        status, r = self.server.request("GET", "/", headers={"Host": "attacker.example:80"})
        self.assertEqual((status, r), (403, {"error": "this server answers requests to its loopback address only"}))
        status, r = self.server.request("GET", "/etc/passwd")
        self.assertEqual(status, 404)
        self.assertIn("no such page", r["error"])


class HelperTest(unittest.TestCase):
    """The processes that fork the evaluations: one helper, kept alive, leaving no zombie."""

    def setUp(self):
        self.server = Server(BINARY)

    def tearDown(self):
        self.server.stop()

    def named(self, name):
        return [pid for pid, n, _ in self.server.processes() if n == name]

    def evaluate(self, pipe="static:ok | strtoupper"):
        return self.server.post("/api/evaluate", {"pipe": pipe})

    def test_a_helper_that_dies_is_started_again(self):
        # The helper names itself once it runs, which may come after the server's banner.
        self.assertTrue(wait_until(lambda: len(self.named("pipette-fork")) == 1, 10))
        (helper,) = self.named("pipette-fork")
        os.kill(helper, 9)
        self.assertTrue(wait_until(lambda: self.named("pipette-fork") not in ([], [helper]), 10))
        status, r = self.evaluate()
        self.assertEqual((status, r.get("result")), (200, "OK"))
        self.assertEqual(len(self.named("pipette-keep")), 1)

    def test_evaluations_that_end_in_every_way_leave_no_process_behind(self):
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            answers = list(pool.map(self.evaluate, [SLOW_PIPE, "static:a | strrepeat:2000000",
                                                    "static:x", "index:a | md55"] * 3))
        self.assertEqual(sorted({status for status, _ in answers}), [200, 422])
        self.assertTrue(wait_until(lambda: not self.server.children(), 5))
        self.assertEqual([state for _, _, state in self.server.processes()], ["S", "S"])
        below = [pid for pid, _, _ in self.server.processes()]
        self.assertEqual(self.server.stop(), 0)
        self.assertTrue(wait_until(lambda: not any(os.path.exists("/proc/%d" % pid)
                                                   for pid in below), 5))


class StartTest(unittest.TestCase):
    def test_another_host_is_warned_about(self):
        # 192.0.2.1 (TEST-NET-1) is no address of this machine: the warning, then the failure.
        done = subprocess.run([BINARY, "serve", "--host", "192.0.2.1", "--port", "0"],
                              capture_output=True, text=True, timeout=20)
        self.assertEqual(done.returncode, 2)
        self.assertIn("pipette: warning: serving on 192.0.2.1, not the loopback address",
                      done.stderr)
        self.assertIn("pipette: cannot listen on 192.0.2.1", done.stderr)

    def test_open_hands_the_address_to_xdg_open_and_reaps_it(self):
        with tempfile.TemporaryDirectory() as folder:
            opened = os.path.join(folder, "opened")
            script = os.path.join(folder, "xdg-open")
            with open(script, "w") as out:
                out.write('#!/bin/sh\necho "$1" > "%s"\n' % opened)
            os.chmod(script, 0o755)
            env = dict(os.environ, PATH=folder + os.pathsep + os.environ.get("PATH", ""))
            server = Server(BINARY, "--open", env=env)
            try:
                self.assertTrue(wait_until(lambda: os.path.exists(opened)
                                           and os.path.getsize(opened) > 0, 10))
                with open(opened) as text:
                    self.assertEqual(text.read().strip(), server.url + "/")
                self.assertTrue(wait_until(
                    lambda: all(name != "xdg-open" for _, name, _ in server.processes()), 5))
            finally:
                self.assertEqual(server.stop(), 0)

    def test_sigint_ends_the_server_with_status_0(self):
        server = Server(BINARY)
        server.process.send_signal(2)
        self.assertEqual(server.process.wait(timeout=10), 0)
        server.stop()


if __name__ == "__main__":
    BINARY = sys.argv.pop(1)
    unittest.main(verbosity=2)
