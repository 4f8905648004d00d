"""The description of a Python command's arguments (pipette.Commands.define)."""

from __future__ import annotations

from dataclasses import dataclass
from typing import Tuple

__all__ = ["Argument", "ARGUMENT_KINDS"]

# What may stand where an argument stands, and what the command's function is called with:
#   "text"         any one token, as the text it stands for (a quoted string without quotes): str
#   "integer"      an integer literal: int
#   "number"       an integer or a float literal: int or float
#   "number_text"  a number literal, or a quoted string holding one: int or float
#   "word"         any one token as text, naming one of `choices` (another text compiles with a
#                  warning): str
#   "literal"      any one token as its own kind: int, float or str
#   "free_text"    any number of tokens, joined as static joins them (last place only): str
ARGUMENT_KINDS = ("text", "integer", "number", "number_text", "word", "literal", "free_text")


@dataclass(frozen=True)
class Argument:
    """One argument of a Python command: its name in messages and signatures (upper case by
    custom), its kind (one of ARGUMENT_KINDS), whether it may be left out (only after the
    required ones; a left-out argument is not passed, so give the function's parameter a
    default), the default as documentation shows it, and a word's choices."""

    name: str
    kind: str = "text"
    optional: bool = False
    default: str = ""
    choices: Tuple[str, ...] = ()
