"""The exceptions and warnings of pipette, and the diagnostics they carry.

Every place in a pipe is given in characters of the pipe's ``str`` (not in UTF-8 bytes), so
``pipe[d.offset:d.offset + d.length]`` is the text a diagnostic is about.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Optional, Sequence, Tuple

__all__ = [
    "Fix",
    "Diagnostic",
    "Error",
    "PipeError",
    "EvaluationError",
    "PipeWarning",
    "MissingKeyWarning",
]


@dataclass(frozen=True)
class Fix:
    """A change to a pipe that mends what a diagnostic is about: the `length` characters at
    `offset` are replaced by `replacement`. Its place may differ from its diagnostic's part (the
    fix of "numbers carry no sign" in `add:-3` replaces the whole command with `subtract:3`)."""

    offset: int
    length: int
    replacement: str


@dataclass(frozen=True)
class Diagnostic:
    """One message about a pipe, with the part of the pipe it is about.

    severity: "error" or "warning".
    message: lower case, without a trailing full stop.
    offset, length: the part of the pipe, in characters (length 0 for a place between two).
    command: the command it is about, counted from 1; 0 when it is about no one command.
    fix: how to mend it (a Fix), when the message names one way; otherwise None.
    code: its kind, as the library's error codes are named: "unknown_command", "pipe_syntax",
    "invalid_argument", ... ("other" for one without a code).
    """

    severity: str
    message: str
    offset: int
    length: int
    command: int
    fix: Optional[Fix] = None
    code: str = "other"


def _printable(text: str) -> str:
    # Control characters would break the caret line's alignment.
    return "".join(" " if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


# A pipe longer than this many characters is shown as a window of the part with this many
# characters on each side, as the command-line tool shows it: a long pipe with many faults would
# otherwise be repeated whole under each of them.
_MAX_SHOWN = 120
_CONTEXT = 40


def _window(pipe: str, offset: int, length: int) -> Tuple[str, int, range]:
    """The text shown for the part [offset, offset + length) of the pipe, "..." where it is cut;
    the character of the shown text where the pipe's first character would stand; and the places
    of the pipe shown (its characters and the place after the last)."""
    if len(pipe) <= _MAX_SHOWN:
        return _printable(pipe), 0, range(len(pipe) + 1)
    begin = max(0, min(offset, len(pipe)) - _CONTEXT)
    end = min(len(pipe), offset + length + _CONTEXT)
    before = "..." if begin > 0 else ""
    after = "..." if end < len(pipe) else ""
    return before + _printable(pipe[begin:end]) + after, len(before) - begin, range(begin, end + 1)


def _caret(pipe: str, offset: int, length: int) -> str:
    shown, shift, _ = _window(pipe, offset, length)
    return "  " + shown + "\n  " + " " * (offset + shift) + "^" + "~" * max(length - 1, 0)


def display(pipe: str, diagnostics: Sequence[Diagnostic]) -> str:
    """The diagnostics as the command-line tool shows them: per diagnostic its severity and
    message, the pipe (a window of it around the part, when it is long), and a caret under the
    part it is about."""
    lines = []
    for d in diagnostics:
        lines.append(f"{d.severity}: {d.message}\n{_caret(pipe, d.offset, d.length)}")
        if d.fix is not None and d.fix.replacement:
            _, shift, places = _window(pipe, d.offset, d.length)
            if d.fix.offset in places:
                lines.append("  " + " " * (d.fix.offset + shift) + _printable(d.fix.replacement))
    return "\n".join(lines)


class Error(Exception):
    """The base of pipette's exceptions."""


class PipeError(Error, ValueError):
    """A pipe that does not compile.

    ``diagnostics`` holds every diagnostic of the pipe (errors and warnings, in the order of the
    text); ``message``, ``severity``, ``offset``, ``length``, ``command`` and ``fix`` are those of
    the first error, with its ``code`` ("unknown_command", "pipe_syntax", ...). ``str(error)`` is the caret display of them all, each fix under its caret.
    ``fixed`` is the pipe with every fix applied, or None when no diagnostic has one (or their
    fixes overlap).
    """

    def __init__(
        self, pipe: str, diagnostics: Sequence[Diagnostic], fixed: Optional[str] = None
    ) -> None:
        super().__init__(pipe, tuple(diagnostics), fixed)
        self.pipe = pipe
        self.fixed = fixed
        self.diagnostics: Tuple[Diagnostic, ...] = tuple(diagnostics)
        first = next((d for d in self.diagnostics if d.severity == "error"), None)
        if first is None and self.diagnostics:
            first = self.diagnostics[0]
        if first is None:
            first = Diagnostic("error", "the pipe does not compile", 0, 0, 0)
        self.message = first.message
        self.severity = first.severity
        self.offset = first.offset
        self.length = first.length
        self.command = first.command
        self.fix = first.fix
        self.code = first.code

    def __str__(self) -> str:
        return display(self.pipe, self.diagnostics)


class EvaluationError(Error):
    """An evaluation that failed.

    ``message`` is the library's message ("divide by zero"); ``command`` the command that failed,
    counted from 1 (0 when the failure is the record's, not a command's: a record that is not a
    JSON object); ``offset`` and ``length`` that command's place in the pipe, in characters;
    ``record`` the record's position (counted from 0) in ``map_json`` and ``map_json_lines``, else
    None; ``code`` its kind, as the library names error codes ("divide_by_zero",
    "invalid_command", "json_syntax", "command_failed", ...). An exception raised by a Python
    command is the ``__cause__`` (its code "command_failed").
    """

    def __init__(
        self,
        message: str,
        pipe: str,
        command: int = 0,
        offset: int = 0,
        length: int = 0,
        record: Optional[int] = None,
        code: str = "other",
    ) -> None:
        super().__init__(message, pipe, command, offset, length, record, code)
        self.message = message
        self.pipe = pipe
        self.command = command
        self.offset = offset
        self.length = length
        self.record = record
        self.code = code

    def __str__(self) -> str:
        where = "" if self.record is None else f"record {self.record}: "
        if self.command == 0:
            return f"{where}{self.message}"
        return f"{where}error: {self.message}\n{_caret(self.pipe, self.offset, self.length)}"


class PipeWarning(UserWarning):
    """A warning of compiling a pipe (it compiles); ``diagnostic`` says what and where."""

    def __init__(self, pipe: str, diagnostic: Diagnostic) -> None:
        super().__init__(pipe, diagnostic)
        self.pipe = pipe
        self.diagnostic = diagnostic

    def __str__(self) -> str:
        return display(self.pipe, [self.diagnostic])


class MissingKeyWarning(UserWarning):
    """An index lookup that found nothing: the evaluation went on with None.

    ``message`` is "index not found: KEY"; ``command``, ``offset`` and ``length`` name the index
    command as EvaluationError does; ``record`` and ``code`` ("index_not_found") as there.
    """

    def __init__(
        self,
        message: str,
        pipe: str,
        command: int = 0,
        offset: int = 0,
        length: int = 0,
        record: Optional[int] = None,
        code: str = "other",
    ) -> None:
        super().__init__(message, pipe, command, offset, length, record, code)
        self.message = message
        self.pipe = pipe
        self.command = command
        self.offset = offset
        self.length = length
        self.record = record
        self.code = code

    def __str__(self) -> str:
        return self.message
