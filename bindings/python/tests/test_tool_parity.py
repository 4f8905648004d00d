"""The module gives what the command-line tool gives on the documented examples."""

import json

import pytest

import pipette

ONE_SHOT = [
    "static:AtEst | strtolower",
    "static:AtEst | strtolower | strtoupper | prefix:b | md5",
    "static:4.5",
    'static:"a b" | length',
    'static:"x,y" | split:"," | index:1',
    'static:"{\\"b\\":[1,2.5,null],\\"a\\":\\"<&>\\"}" | fromjson',
    "static:7 | divide:2",
    "static:2.5 | multiply:3 | round",
    "static:héllo wörld | ucwords | sha256",
    'static:"a\\"b" | tojson',
]

RECORDS = [
    b'{"name":"Ann","n":41,"tags":["a","b"]}',
    b'{"name":"\\u00e9t\\u00e9","n":-1}',
    b'{"n":1.5e300}',
    b"{}",
    b'{"name":"bob", "n":18446744073709551615}',
    b"not json",
    b'{"name":"x\\ud800y"}',
]

LINE_PIPES = ["index:name | ucfirst", "index:n | add:1", "index:tags", "", "index:n | tojson"]


@pytest.mark.parametrize("pipe", ONE_SHOT)
def test_one_shot_results_match_the_tool(tool, pipe):
    expected = tool([pipe])
    (got,) = pipette.compile(pipe).map_json([b"{}"], output="text")
    assert got + b"\n" == expected


@pytest.mark.filterwarnings("ignore::pipette.MissingKeyWarning")
@pytest.mark.parametrize("pipe", LINE_PIPES)
@pytest.mark.parametrize("output", ["text", "json"])
def test_lines_results_match_the_tool(tool, pipe, output):
    args = ["--lines", pipe] if output == "text" else ["--lines", "--json", pipe]
    expected = tool(args, stdin=b"\n".join(RECORDS) + b"\n").splitlines()
    nil = b"<nil>" if output == "text" else b"null"
    got = [
        nil if isinstance(r, pipette.EvaluationError) else r
        for r in pipette.compile(pipe).map_json(RECORDS, output=output, errors="return")
    ]
    assert got == expected


def test_python_values_match_the_tools_json(tool):
    pipe = "index:tags"
    expected = tool(["--lines", "--json", pipe], stdin=RECORDS[0] + b"\n")
    assert pipette.compile(pipe).evaluate_json(RECORDS[0]) == json.loads(expected)
