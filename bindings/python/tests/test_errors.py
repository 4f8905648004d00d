"""Compile errors, evaluation errors and failed lookups, with their attributes and places."""

import pickle
import warnings

import pytest

import pipette


def test_a_pipe_error_carries_every_diagnostic_in_characters_of_the_str():
    pipe = 'static:"é€" | strtolowr'
    with pytest.raises(pipette.PipeError) as caught:
        pipette.compile(pipe)
    error = caught.value
    assert isinstance(error, ValueError)
    assert error.message == "unknown command 'strtolowr'; did you mean 'strtolower'?"
    assert (error.severity, error.command, error.code) == ("error", 2, "unknown_command")
    # In characters: the UTF-8 bytes of é and € would put it 3 further on.
    assert pipe[error.offset : error.offset + error.length] == "strtolowr"
    assert str(error) == (
        "error: unknown command 'strtolowr'; did you mean 'strtolower'?\n"
        '  static:"é€" | strtolowr\n'
        "                ^~~~~~~~~\n"
        "                strtolower"
    )
    assert error.fix == pipette.Fix(error.offset, 9, "strtolower")
    assert error.fixed == 'static:"é€" | strtolower'


def test_a_pipe_error_lists_all_its_faults():
    pipe = "index:address | add:-3"
    with pytest.raises(pipette.PipeError) as caught:
        pipette.compile(pipe)
    spans = [pipe[d.offset : d.offset + d.length] for d in caught.value.diagnostics]
    assert spans == ["address", "-3"]
    assert [d.command for d in caught.value.diagnostics] == [1, 2]
    assert "quote it" in caught.value.message
    fixes = [d.fix for d in caught.value.diagnostics]
    assert fixes == [pipette.Fix(6, 7, '"address"'), pipette.Fix(16, 6, "subtract:3")]
    assert caught.value.fixed == 'index:"address" | subtract:3'
    assert pipette.compile(caught.value.fixed).evaluate({"address": 5}) == 2


def test_the_places_of_many_faults_are_characters_whatever_their_order():
    # Each fix of add:-N begins before its part, so the places are not asked in ascending
    # order; characters of two, three and four bytes lie between them.
    unit = ' | static:"é€😀" | tolowr | add:-3'
    pipe = "static:x" + unit * 200
    with pytest.raises(pipette.PipeError) as caught:
        pipette.compile(pipe)
    diagnostics = caught.value.diagnostics
    assert len(diagnostics) == 400
    for d in diagnostics:
        part = pipe[d.offset : d.offset + d.length]
        replaced = pipe[d.fix.offset : d.fix.offset + d.fix.length]
        assert (part, replaced) in {("tolowr", "tolowr"), ("-3", "add:-3")}
    assert caught.value.fixed == pipe.replace("tolowr", "tolower").replace("add:-3", "subtract:3")


def test_a_long_pipe_is_shown_as_a_window_around_each_fault():
    # As the tool shows it: 40 characters on each side, "..." where the pipe is cut; the fix
    # stands under its place in the window.
    pipe = "static:" + "a" * 200 + " | tolowr | prefix:" + "b" * 100
    with pytest.raises(pipette.PipeError) as caught:
        pipette.compile(pipe)
    assert str(caught.value) == (
        "error: unknown command 'tolowr'; did you mean 'tolower'?\n"
        "  ..." + "a" * 37 + " | tolowr | prefix:" + "b" * 30 + "...\n"
        + " " * 45 + "^~~~~~\n"
        + " " * 45 + "tolower"
    )
    # A pipe with a fault in every command is not repeated whole under each one.
    many = "static:x" + " | tolowr" * 2000
    with pytest.raises(pipette.PipeError) as caught:
        pipette.compile(many)
    assert len(str(caught.value)) < 400 * 2000


def test_an_evaluation_error_names_the_failed_command():
    pipe = "static:é | length | divide:0"
    with pytest.raises(pipette.EvaluationError) as caught:
        pipette.compile(pipe).evaluate()
    error = caught.value
    assert (error.message, error.command, error.record) == ("divide by zero", 3, None)
    assert error.code == "divide_by_zero"
    assert pipe[error.offset : error.offset + error.length] == "divide:0"
    assert str(error).startswith("error: divide by zero\n  static:é | length | divide:0\n")


def test_a_failed_lookup_is_a_missing_key_warning_and_the_pipe_goes_on():
    pipe = pipette.compile("index:missing | isnull")
    with pytest.warns(pipette.MissingKeyWarning) as caught:
        assert pipe.evaluate({"other": 1}) is True
    warning = caught[0].message
    assert (warning.message, warning.command, warning.offset, warning.length, warning.code) == (
        "index not found: missing",
        1,
        0,
        13,
        "index_not_found",
    )
    with warnings.catch_warnings():
        warnings.simplefilter("error", pipette.MissingKeyWarning)
        with pytest.raises(pipette.MissingKeyWarning):
            pipe.evaluate({})


@pytest.mark.parametrize(
    "pipe, data, expected",
    [
        ("static:-5", None, "-5"),
        ("static:a,b", None, "a,b"),
        ("md55", {"x": 1}, pipette.EvaluationError),
        ('index:"address"', {"address": "x"}, "x"),
        ("static:Bob | strtolowr", None, "Bob"),
    ],
)
def test_transform_accepts_every_text_as_the_lexer_reads_it(pipe, data, expected):
    if expected is pipette.EvaluationError:
        with pytest.raises(pipette.EvaluationError) as caught:
            pipette.transform(pipe, data)
        assert caught.value.command == 0
        return
    assert pipette.transform(pipe, data) == expected


def test_transform_reports_failed_lookups_as_warnings():
    with pytest.warns(pipette.MissingKeyWarning, match="index not found: a"):
        assert pipette.transform("index:a | isnull") is True


def test_exceptions_pickle_with_their_attributes():
    with pytest.raises(pipette.PipeError) as compile_error:
        pipette.compile("strtolowr")
    with pytest.raises(pipette.EvaluationError) as evaluation_error:
        pipette.compile("static:1 | divide:0").evaluate()
    for error in (compile_error.value, evaluation_error.value):
        copy = pickle.loads(pickle.dumps(error))
        assert type(copy) is type(error)
        assert str(copy) == str(error)
        assert copy.__dict__ == error.__dict__
