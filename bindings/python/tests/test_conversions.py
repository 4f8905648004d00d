"""Python values to pipette values and back: every kind, integer edges, invalid UTF-8, NaN,
nesting limits."""

import collections
import math
import types

import pytest

import pipette

# The empty pipe gives its dataset back, so it shows a value's way in and out.
IDENTITY = pipette.compile("")


@pytest.mark.parametrize(
    "given, expected",
    [
        (True, True),
        (False, False),
        (0, 0),
        (-1, -1),
        (2**63 - 1, 2**63 - 1),
        (-(2**63), -(2**63)),
        (2**63, 2**63),  # above int64: uint64
        (2**64 - 1, 2**64 - 1),
        (1.5, 1.5),
        (float("inf"), float("inf")),
        (-float("inf"), -float("inf")),
        ("", ""),
        ("é€😀", "é€😀"),
        (b"abc", "abc"),  # bytes that are UTF-8 come back as str
        (b"\xff\x00a", b"\xff\x00a"),  # and others as bytes
        (bytearray(b"\xc3"), b"\xc3"),
        ([1, [2, None]], [1, [2, None]]),
        ((1, "a"), [1, "a"]),
        ({"a": {"b": [1.5]}}, {"a": {"b": [1.5]}}),
        ({1: "x", "y": 2, None: 3, (1, 2): 4}, {1: "x", "y": 2, None: 3, (1, 2): 4}),
    ],
)
def test_values_convert_both_ways(given, expected):
    got = IDENTITY.evaluate([given])[0]
    assert got == expected
    assert type(got) is type(expected)


def test_negative_zero_and_nan_keep_their_value():
    zero, nan = IDENTITY.evaluate([-0.0, float("nan")])
    assert math.copysign(1.0, zero) == -1.0
    assert math.isnan(nan)
    with pytest.raises(pipette.EvaluationError, match="unsupported value: NaN"):
        pipette.compile("tojson").evaluate(float("nan"))


@pytest.mark.parametrize("value", [2**64, -(2**63) - 1, 10**30, -(10**30)])
def test_ints_outside_the_64_bit_ranges_raise_instead_of_wrapping(value):
    with pytest.raises(OverflowError, match="outside the 64-bit ranges"):
        IDENTITY.evaluate({"n": value})


def test_results_of_commands_have_their_kinds():
    assert pipette.compile("static:42").evaluate() == 42
    assert pipette.compile("static:4.5").evaluate() == 4.5
    assert pipette.compile('static:"x,y" | split:","').evaluate() == ["x", "y"]
    assert pipette.compile('static:"{\\"a\\":[1,null]}" | fromjson').evaluate() == {
        "a": [1.0, None]
    }
    assert pipette.compile("index:n | add:1").evaluate({"n": 2**63 - 2}) == 2**63 - 1
    assert pipette.compile("isnull").evaluate() is False


def test_a_string_cut_inside_a_character_comes_back_as_bytes():
    assert pipette.compile("index:s | substr:0:1").evaluate({"s": "é"}) == b"\xc3"
    assert pipette.compile("index:s | substr:0:2").evaluate({"s": "é"}) == "é"


def test_a_str_with_a_lone_surrogate_is_refused():
    with pytest.raises(UnicodeEncodeError):
        IDENTITY.evaluate({"s": "\udc80"})


def test_nesting_is_bounded_both_ways():
    deep = None
    for _ in range(999):  # the dataset is the first level
        deep = [deep]
    got, levels = IDENTITY.evaluate({"a": deep})["a"], 1
    while got is not None:
        got, levels = got[0], levels + 1
    assert levels == 1000
    with pytest.raises(ValueError, match="nesting deeper than 1000"):
        IDENTITY.evaluate({"a": [deep]})
    cycle = []
    cycle.append(cycle)
    with pytest.raises(ValueError, match="nesting deeper"):
        IDENTITY.evaluate({"a": cycle})
    text = '{"a":' * 1000 + "1" + "}" * 1000
    assert pipette.compile("fromjson | tojson").evaluate(text) == text
    got, levels = pipette.compile("fromjson").evaluate(text), 0
    while got != 1:
        got, levels = got["a"], levels + 1
    assert levels == 1000


def test_keys_that_become_one_key_are_refused():
    with pytest.raises(ValueError, match="one pipette key"):
        IDENTITY.evaluate({"a": {"k": 1, b"k": 2}})


@pytest.mark.parametrize("value", [object(), {1, 2}, 1j, types.SimpleNamespace()])
def test_objects_without_a_pipette_value_raise_type_error(value):
    with pytest.raises(TypeError, match="has no pipette value"):
        IDENTITY.evaluate({"a": value})


def test_any_mapping_is_a_dataset_and_only_the_read_member_is_converted():
    class Lazy(collections.abc.Mapping):
        def __init__(self):
            self.read = []

        def __getitem__(self, key):
            self.read.append(key)
            if key == "name":
                return "Ann"
            raise KeyError(key)

        def __iter__(self):
            return iter(["name", "other"])

        def __len__(self):
            return 2

    lazy = Lazy()
    assert pipette.compile("index:name | strtoupper").evaluate(lazy) == "ANN"
    assert lazy.read == ["name"]
    proxy = types.MappingProxyType({"a": 1, "b": object()})
    assert pipette.compile("index:a | add:1").evaluate(proxy) == 2
    # A member that has no pipette value is no fault while the pipe does not read it.
    assert pipette.compile("index:a").evaluate({"a": 1, "b": object()}) == 1


def test_the_callers_data_is_not_changed():
    data = {"tags": ["a", "b"], "n": {"x": 1}}
    pipette.compile("").evaluate(data)
    pipette.compile("index:tags").evaluate(data)
    assert data == {"tags": ["a", "b"], "n": {"x": 1}}
