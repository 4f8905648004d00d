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

from pipette._errors import (
    Diagnostic,
    Error,
    EvaluationError,
    MissingKeyWarning,
    PipeError,
    PipeWarning,
)
from pipette._commands import ARGUMENT_KINDS, Argument
from pipette._pipette import Commands, Pipe, RecordIterator, compile, transform



def _restore_pipe(text: str, commands: "Commands | None") -> Pipe:
    # How a pickled Pipe is made again: compiled from its text against its command set.
    return compile(text, commands)


__all__ = [
    "ARGUMENT_KINDS",
    "Argument",
    "Commands",
    "Diagnostic",
    "Error",
    "EvaluationError",
    "MissingKeyWarning",
    "Pipe",
    "PipeError",
    "PipeWarning",
    "RecordIterator",
    "compile",
    "transform",
]
