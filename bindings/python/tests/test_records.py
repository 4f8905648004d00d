"""JSON records: evaluate_json, map_json and map_json_lines; threads on one Pipe."""

import gzip
import io
import threading
from concurrent.futures import ThreadPoolExecutor

import pytest

import pipette

NAME = pipette.compile("index:name | strtoupper")


def test_evaluate_json_reads_one_record_as_bytes_or_str():
    assert NAME.evaluate_json(b'{"name":"ann"}') == "ANN"
    assert NAME.evaluate_json('{"name":"é"}') == "É"
    assert pipette.compile("index:n").evaluate_json(b'{"n":1,"n":2}') == 2
    assert pipette.compile("").evaluate_json(b'{"a":[1,2.5,"\\u00ff"]}') == {"a": [1, 2.5, "ÿ"]}


@pytest.mark.parametrize(
    "record, message",
    [
        (b"[1]", "json: top-level value is not an object at offset 0"),
        (b'{"name":', "json: unexpected end of input at offset 8"),
        (b"", "json: unexpected end of input at offset 0"),
    ],
)
def test_a_record_that_is_no_json_object_fails_as_the_record(record, message):
    with pytest.raises(pipette.EvaluationError) as caught:
        NAME.evaluate_json(record)
    assert (caught.value.message, caught.value.command, caught.value.code) == (
        message,
        0,
        "json_syntax",
    )


def test_map_json_keeps_the_order_over_many_batches():
    records = (b'{"name":"n%d"}' % i for i in range(10000))  # a generator, read as it goes
    assert list(NAME.map_json(records)) == [f"N{i}" for i in range(10000)]
    mixed = [b'{"name":"a"}', '{"name":"b"}', bytearray(b'{"name":"c"}'), memoryview(b'{"name":"d"}')]
    assert list(NAME.map_json(mixed)) == ["A", "B", "C", "D"]
    with pytest.raises(TypeError, match="bytes or str"):
        list(NAME.map_json([1]))
    with pytest.raises(BufferError):
        list(NAME.map_json([memoryview(b'{"name":"a"}  ')[::2]]))


def test_each_result_stands_alone_whatever_the_batch_before_left():
    # Strings long and short, other values and failures by turns, over batches of differing
    # sizes: each result is its record's own, as evaluate_json gives it.
    def value(i):
        long = '"%s"' % ("long enough to need a buffer " * (i % 3))
        return [long, "7", '{"k":"v"}', '"ab"', "[1]"][i % 5]

    records = [b'{"v":%s}' % value(i).encode() for i in range(3000)]
    pipe = pipette.compile("index:v | strtoupper")
    one_by_one = []
    for record in records:
        try:
            one_by_one.append(pipe.evaluate_json(record))
        except pipette.EvaluationError as error:
            one_by_one.append(error.message)
    for count in (3000, 1500, 2600):
        got = [r.message if isinstance(r, pipette.EvaluationError) else r
               for r in pipe.map_json(records[:count], errors="return")]
        assert got == one_by_one[:count]


def test_a_failed_record_raises_with_its_position_or_takes_its_place():
    records = [b'{"name":"a"}', b'{"name":1}', b'{"name":"c"}']
    results = NAME.map_json(records)
    assert next(results) == "A"
    with pytest.raises(pipette.EvaluationError) as caught:
        next(results)
    assert (caught.value.record, caught.value.command) == (1, 2)
    assert "strtoupper is not a valid command" in caught.value.message
    with pytest.raises(StopIteration):
        next(results)
    returned = list(NAME.map_json(records, errors="return"))
    assert returned[0::2] == ["A", "C"]
    assert isinstance(returned[1], pipette.EvaluationError) and returned[1].record == 1


def test_missing_keys_in_records_are_warnings_with_the_record():
    with pytest.warns(pipette.MissingKeyWarning) as caught:
        assert list(NAME.map_json([b'{"name":"a"}', b"{}"], errors="return"))[0] == "A"
    assert caught[0].message.record == 1


def test_output_json_and_text_are_the_results_bytes():
    pipe = pipette.compile("index:v")
    records = [b'{"v":"<a>"}', b'{"v":1.5}', b'{"v":{"b":1,"a":[true,null]}}']
    assert list(pipe.map_json(records, output="json")) == [
        b'"\\u003ca\\u003e"',
        b"1.5",
        b'{"a":[true,null],"b":1}',
    ]
    assert list(pipe.map_json(records, output="text")) == [b"<a>", b"1.5", b"map[a:[true <nil>] b:1]"]
    with pytest.raises(ValueError, match="output is"):
        pipe.map_json([], output="yaml")


def lines_file(lines, ending=b"\n", final=True):
    data = ending.join(lines) + (ending if final else b"")
    return io.BytesIO(data)


def test_map_json_lines_reads_lines_skipping_blank_ones():
    lines = [b'{"name":"a"}', b"", b"  \t\r", b'{"name":"b"}']
    assert list(NAME.map_json_lines(lines_file(lines))) == ["A", "B"]
    assert list(NAME.map_json_lines(lines_file(lines, b"\r\n", final=False))) == ["A", "B"]
    assert list(NAME.map_json_lines(io.BytesIO(b""))) == []


def test_map_json_lines_joins_lines_across_reads():
    long_name = "x" * 700_000  # longer than one read of the file
    lines = [b'{"name":"%s"}' % long_name.encode(), b'{"name":"y"}'] * 3
    assert list(NAME.map_json_lines(lines_file(lines, final=False))) == [
        long_name.upper(),
        "Y",
    ] * 3


class EndlessLineThen:
    """A binary file of one line longer than 1 GiB (64 MiB blocks of "x", the same bytes each
    time), then `rest`."""

    def __init__(self, rest):
        self.block = b"x" * (64 << 20)
        self.left = (1 << 30) // len(self.block) + 1
        self.rest = io.BytesIO(rest)

    def read(self, size):
        if self.left == 0:
            return self.rest.read(size)
        self.left -= 1
        return self.block


def test_map_json_lines_drops_a_line_past_the_limit_as_the_tool_does():
    # Its bytes are not kept past the limit (as pipette --lines, 1 GiB): its record fails, and
    # the records after it are read.
    results = list(NAME.map_json_lines(EndlessLineThen(b'\n{"name":"after"}\n'), errors="return"))
    assert len(results) == 2
    assert isinstance(results[0], pipette.EvaluationError)
    assert (results[0].message, results[0].code, results[0].record) == (
        "line too long (more than 1073741824 bytes)",
        "result_too_large",
        0,
    )
    assert results[1] == "AFTER"


def test_map_json_lines_reads_gzip_through_the_file_object(tmp_path):
    path = tmp_path / "shard.jsonl.gz"
    with gzip.open(path, "wb") as out:
        out.write(b"".join(b'{"name":"r%d"}\n' % i for i in range(5000)))
    with gzip.open(path, "rb") as records:
        assert list(NAME.map_json_lines(records)) == [f"R{i}" for i in range(5000)]


def test_map_json_lines_needs_a_binary_file():
    with pytest.raises(TypeError, match="binary file"):
        list(NAME.map_json_lines(io.StringIO('{"name":"a"}\n')))


def test_threads_share_one_pipe():
    pipe = pipette.compile("index:n | multiply:3 | tostring | md5")
    records = [b'{"n":%d}' % i for i in range(20000)]
    expected = list(pipe.map_json(records))
    with ThreadPoolExecutor(4) as pool:
        batches = list(pool.map(lambda _: list(pipe.map_json(records)), range(8)))
        singles = list(pool.map(lambda i: pipe.evaluate({"n": i}), range(20000)))
    assert all(b == expected for b in batches)
    assert singles == expected


def test_one_iterator_refuses_a_second_thread_while_it_runs():
    entered = threading.Event()
    go_on = threading.Event()
    commands = pipette.Commands()

    def wait(current):
        entered.set()
        go_on.wait(10)
        return current

    commands.define("wait", wait)
    results = pipette.compile("wait", commands).map_json([b"{}"])
    first = threading.Thread(target=lambda: list(results))
    first.start()
    assert entered.wait(10)
    with pytest.raises(ValueError, match="already executing|already being read"):
        next(results)
    go_on.set()
    first.join()


def test_a_fault_of_the_input_comes_after_the_results_before_it():
    def records():
        yield b'{"name":"a"}'
        yield b'{"name":"b"}'
        raise RuntimeError("source broke")

    results = NAME.map_json(records())
    assert [next(results), next(results)] == ["A", "B"]
    with pytest.raises(RuntimeError, match="source broke"):
        next(results)
    results = NAME.map_json([b'{"name":"a"}', 7])
    assert next(results) == "A"
    with pytest.raises(TypeError, match="bytes or str"):
        next(results)

    class Failing(io.RawIOBase):
        def __init__(self):
            self.reads = 0

        def readable(self):
            return True

        def read(self, size=-1):
            self.reads += 1
            if self.reads == 1:
                return b'{"name":"x"}\n{"name":"y"}\n'
            raise OSError("disk gone")

    lines = NAME.map_json_lines(Failing())
    assert [next(lines), next(lines)] == ["X", "Y"]
    with pytest.raises(OSError, match="disk gone"):
        next(lines)
