"""Python callables as commands: defining, calling, raising, threads, release, pickling."""

import gc
import os
import pickle
import subprocess
import sys
import threading
import weakref
from concurrent.futures import ThreadPoolExecutor

import pytest

import pipette
from commands_helpers import double, shout


def commands_with(*definitions):
    commands = pipette.Commands()
    for words, function, kwargs in definitions:
        commands.define(words, function, **kwargs)
    return commands


def test_a_command_gets_the_current_value_and_its_arguments():
    commands = commands_with(
        ("shout", shout, {"arguments": [pipette.Argument("TIMES", "integer", optional=True)]})
    )
    pipe = pipette.compile("index:name | shout:2 | prefix:>", commands)
    assert pipe.evaluate({"name": "ann"}) == ">ANN!ANN!"
    assert pipette.compile("index:name | shout", commands).evaluate({"name": "é"}) == "É!"
    with pytest.raises(pipette.PipeError, match="integer"):
        pipette.compile("shout:many", commands)


@pytest.mark.parametrize(
    "returned",
    [None, True, 7, -(2**63), 2**64 - 1, 2.5, "é", b"\xff", [1, [None]], {"a": {"b": 1}}],
)
def test_a_command_returns_every_kind(returned):
    commands = commands_with(("make", lambda current: returned, {}))
    assert pipette.compile("make", commands).evaluate() == returned


def test_a_commands_exception_is_the_cause_of_the_evaluation_error():
    failure = ValueError("no such user")

    def fail(current):
        raise failure

    commands = commands_with(("lookup", fail, {}))
    with pytest.raises(pipette.EvaluationError) as caught:
        pipette.compile("static:x | lookup", commands).evaluate()
    assert caught.value.__cause__ is failure
    assert caught.value.__cause__.__traceback__ is not None
    assert caught.value.message == "lookup failed: ValueError: no such user"
    assert (caught.value.command, caught.value.code) == (2, "command_failed")


def test_an_interrupt_in_a_command_propagates_as_itself():
    def interrupt(current):
        raise KeyboardInterrupt

    commands = commands_with(("stop", interrupt, {}))
    with pytest.raises(KeyboardInterrupt):
        pipette.compile("stop", commands).evaluate()
    with pytest.raises(KeyboardInterrupt):
        list(pipette.compile("stop", commands).map_json([b"{}"]))


def test_a_result_without_a_pipette_value_fails_the_command():
    commands = commands_with(("bad", lambda current: object(), {}))
    with pytest.raises(pipette.EvaluationError, match="bad failed: TypeError") as caught:
        pipette.compile("bad", commands).evaluate()
    assert isinstance(caught.value.__cause__, TypeError)


def test_a_command_may_evaluate_pipes_of_its_own():
    inner = pipette.compile("strtoupper | divide:0")

    def nested(current):
        return inner.evaluate(current)

    commands = commands_with(("nested", nested, {}))
    with pytest.raises(pipette.EvaluationError) as caught:
        pipette.compile("nested", commands).evaluate("x")
    # The inner failure is the cause of the outer one.
    assert isinstance(caught.value.__cause__, pipette.EvaluationError)
    assert pipette.compile("index:a | nested", commands_with(("nested", str.upper, {}))).evaluate(
        {"a": "b"}
    ) == "B"


@pytest.mark.parametrize(
    "words, kwargs, message",
    [
        ("md5", {}, "md5"),
        ("9lives", {}, "9lives"),
        ("a|b", {}, "a|b"),
        ("", {}, "word"),
        ("ok", {"kinds": []}, "kind"),
        ("ok", {"kinds": "colour"}, "unknown kind 'colour'"),
        ("ok", {"arguments": [pipette.Argument("A", optional=True), "B"]}, "optional"),
        ("ok", {"arguments": [pipette.Argument("A", "decimal")]}, "unknown argument kind"),
    ],
)
def test_definitions_that_break_the_rules_raise_and_change_nothing(words, kwargs, message):
    commands = pipette.Commands()
    with pytest.raises(ValueError, match=message):
        commands.define(words, double, **kwargs)
    assert len(commands.list()) == len(pipette.Commands().list())


def test_a_compiled_pipe_keeps_the_set_as_it_was():
    commands = commands_with(("twice", double, {}))
    pipe = pipette.compile("twice", commands)
    commands.define("thrice", lambda c: c * 3)
    assert pipe.evaluate("ab") == "abab"
    assert [c["words"] for c in pipe.commands.list() if not c["builtin"]] == [["twice"]]
    with pytest.raises(pipette.PipeError):
        pipette.compile("thrice", pipe.commands)


def test_commands_are_called_from_many_threads():
    calls = []
    lock = threading.Lock()

    def tag(current):
        with lock:
            calls.append(threading.get_ident())
        return current + "!"

    pipe = pipette.compile("index:k | tag", commands_with(("tag", tag, {"kinds": "string"})))
    records = [b'{"k":"%d"}' % i for i in range(2000)]
    together = threading.Barrier(4)

    def run(_):
        together.wait(10)  # four threads at once, not one taking every task
        return list(pipe.map_json(records))

    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(run, range(4)))
    assert all(r == [f"{i}!" for i in range(2000)] for r in results)
    assert len(calls) == 8000
    assert len(set(calls)) == 4


def test_the_callable_is_released_when_the_last_pipe_goes_whatever_thread_drops_it():
    class Callable:
        def __call__(self, current):
            return current

    function = Callable()
    released = threading.Event()
    weakref.finalize(function, released.set)
    pipes = [pipette.compile("keep", commands_with(("keep", function, {})))]
    del function
    gc.collect()
    assert not released.is_set()

    def drop():
        # The last pipe goes on another thread, after a batch there.
        list(pipes[0].map_json([b"{}"] * 10))
        pipes.clear()

    thread = threading.Thread(target=drop)
    thread.start()
    thread.join()
    gc.collect()
    assert released.wait(5)


def test_a_pipe_with_module_level_commands_pickles_into_a_fresh_interpreter():
    commands = commands_with(
        ("shout", shout, {"arguments": [pipette.Argument("TIMES", "integer", optional=True)]}),
        ("double", double, {"kinds": ["string", "integer"]}),
    )
    pipe = pipette.compile("index:n | shout:1 | double", commands)
    shipped = pickle.dumps(pipe)
    script = (
        "import pickle, sys\n"
        "pipe = pickle.loads(sys.stdin.buffer.read())\n"
        "print(pipe.text, pipe.evaluate({'n': 'hi'}))\n"
    )
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run(
        [sys.executable, "-c", script], input=shipped, capture_output=True, env=env, timeout=60
    )
    assert done.stdout.decode() == "index:n | shout:1 | double HI!HI!\n", done.stderr
    assert pickle.loads(pickle.dumps(pipette.compile("md5"))).evaluate("") == (
        "d41d8cd98f00b204e9800998ecf8427e"
    )


def test_a_set_with_a_lambda_does_not_pickle():
    pipe = pipette.compile("f", commands_with(("f", lambda c: c, {})))
    with pytest.raises((pickle.PicklingError, AttributeError)):
        pickle.dumps(pipe)


@pytest.mark.parametrize(
    "kind, written, received",
    [
        ("text", '"a b"', "a b"),
        ("integer", "42", 42),
        ("number", "4.5", 4.5),
        ("number", "7", 7),
        ("number_text", '"2.5"', 2.5),
        ("literal", "x", "x"),
        ("literal", "3", 3),
        ("free_text", "a b", "ab"),
    ],
)
def test_arguments_arrive_as_their_kind_reads_them(kind, written, received):
    commands = commands_with(
        ("arg", lambda current, value: value, {"arguments": [pipette.Argument("V", kind)]})
    )
    got = pipette.compile(f"arg:{written}", commands).evaluate()
    assert got == received and type(got) is type(received)


def test_a_word_outside_its_choices_compiles_with_a_warning():
    commands = commands_with(
        (
            "pick",
            lambda current, choice: choice,
            {"arguments": [pipette.Argument("MODE", "word", choices=("fast", "safe"))]},
        )
    )
    assert pipette.compile("pick:fast", commands).warnings == []
    with pytest.warns(pipette.PipeWarning) as caught:
        pipe = pipette.compile("pick:quick", commands)
    assert pipe.evaluate() == "quick"
    diagnostic = caught[0].message.diagnostic
    assert diagnostic.severity == "warning" and "quick" in diagnostic.message
    assert pipe.warnings == [diagnostic]


def test_a_command_that_recurses_without_end_fails_with_recursion_error():
    pipes = {}
    commands = commands_with(("again", lambda current: pipes["again"].evaluate(current), {}))
    pipes["again"] = pipette.compile("again", commands)

    def innermost():
        with pytest.raises(pipette.EvaluationError) as caught:
            pipes["again"].evaluate("x")
        cause = caught.value
        while cause.__cause__ is not None:
            cause = cause.__cause__
        return cause

    assert isinstance(innermost(), RecursionError)
    with ThreadPoolExecutor(1) as pool:  # a thread's stack holds as many levels
        assert isinstance(pool.submit(innermost).result(), RecursionError)
    pipes.clear()


def test_the_extras_are_a_named_set_that_pickles_by_name():
    extras = pipette.Commands.named("extras")
    assert extras.name == "extras"
    assert pipette.Commands.named("builtin").name == "builtin"
    with pytest.raises(ValueError):
        pipette.Commands.named("other")
    extras.define("twice", double, kinds="integer")
    pipe = pipette.compile("index:ms | twice | >= 3000", extras)
    assert pipe.evaluate({"ms": 1500}) is True
    restored = pickle.loads(pickle.dumps(pipe))
    assert restored.evaluate({"ms": 1400}) is False
    assert pickle.loads(pickle.dumps(extras)).name == "extras"
    # The built-in set has no >=.
    with pytest.raises(pipette.PipeError):
        pipette.compile("index:ms | >= 1000")
