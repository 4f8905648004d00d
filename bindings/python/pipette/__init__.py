"""pipette: pipe expressions over Python values and JSON records.

    >>> import pipette
    >>> pipe = pipette.compile("index:name | strtolower | prefix:b")
    >>> pipe.evaluate({"name": "AtEst"})
    'batest'

compile() checks a pipe once (a typo raises PipeError before anything runs); the Pipe it returns
evaluates Python data (evaluate), JSON records (evaluate_json) and batches of them (map_json,
map_json_lines) from any number of threads. Commands adds Python functions as commands. A Pipe
pickles, so that a distributed engine can ship it to its workers.
"""

import itertools
from typing import Any, Iterable, Iterator, Optional, Union

from pipette._errors import (
    Diagnostic,
    Error,
    EvaluationError,
    Fix,
    MissingKeyWarning,
    PipeError,
    PipeWarning,
)
from pipette._commands import ARGUMENT_KINDS, Argument
from pipette._pipette import Commands, Pipe, compile, transform


def _results(batches: Any) -> Iterator[Any]:
    # The batches' lists one after another, flattened in C: no Python code runs per result.
    return itertools.chain.from_iterable(iter(batches.next, None))


def _map_json(
    self: Pipe,
    records: Iterable[Union[bytes, bytearray, str]],
    *,
    output: str = "value",
    errors: str = "raise",
) -> Iterator[Any]:
    """Evaluates the pipe over each record of `records` (an iterable of JSON objects as bytes or
    str) and returns an iterator of the results, in order. Records are evaluated in batches of
    about a thousand, with one release of the GIL per batch, so that other Python threads run
    meanwhile; the records are read as the iterator goes.

    output: "value" (the results as Python values), "json" (each result's JSON text as bytes, as
    `pipette --lines --json` writes it) or "text" (its text form as bytes, as `pipette --lines`).
    errors: "raise" (a failed record raises EvaluationError, with its position as `record`, and
    ends the iteration) or "return" (the EvaluationError is given in the record's place).
    Failed lookups are MissingKeyWarnings with the record's position.
    """
    return _results(self._json_batches(records, output, errors))


def _map_json_lines(
    self: Pipe, file: Any, *, output: str = "value", errors: str = "raise"
) -> Iterator[Any]:
    """As map_json, over the JSON Lines of `file`, a binary file object (open(path, "rb"),
    gzip.open(path), sys.stdin.buffer), read in large blocks: one record per line; lines of
    nothing but spaces, tabs and carriage returns are no records. A line longer than 1 GiB is
    not kept: its record fails ("line too long", as with `pipette --lines`)."""
    return _results(self._json_lines_batches(file, output, errors))


for _method in (_map_json, _map_json_lines):
    _method.__name__ = _method.__name__[1:]
    _method.__qualname__ = "Pipe." + _method.__name__
    setattr(Pipe, _method.__name__, _method)
del _method


def _restore_pipe(text: str, commands: Optional[Commands]) -> Pipe:
    # How a pickled Pipe is made again: compiled from its text against its command set.
    return compile(text, commands)


__all__ = [
    "ARGUMENT_KINDS",
    "Argument",
    "Commands",
    "Diagnostic",
    "Error",
    "EvaluationError",
    "Fix",
    "MissingKeyWarning",
    "Pipe",
    "PipeError",
    "PipeWarning",
    "compile",
    "transform",
]
