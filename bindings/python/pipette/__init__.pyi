"""Type stubs of the pipette package (the extension pipette._pipette and its Python parts)."""

from typing import (
    Any,
    Callable,
    Dict,
    Iterable,
    Iterator,
    List,
    Literal,
    Mapping,
    Optional,
    Protocol,
    Sequence,
    Tuple,
    Union,
)

from pipette._commands import ARGUMENT_KINDS as ARGUMENT_KINDS
from pipette._commands import Argument as Argument
from pipette._errors import Diagnostic as Diagnostic
from pipette._errors import Error as Error
from pipette._errors import EvaluationError as EvaluationError
from pipette._errors import Fix as Fix
from pipette._errors import MissingKeyWarning as MissingKeyWarning
from pipette._errors import PipeError as PipeError
from pipette._errors import PipeWarning as PipeWarning

# What a pipe takes and gives: None, bool, int, float, str, bytes, lists and dicts of them.
Value = Any
Record = Union[bytes, bytearray, memoryview, str]

class BinaryReader(Protocol):
    """What map_json_lines reads: a binary file object (open(path, "rb"), gzip.open(path))."""

    def read(self, __size: int) -> bytes: ...

KindName = str

class Commands:
    """The built-in commands, and Python callables added with define()."""

    def __init__(self) -> None: ...
    @staticmethod
    def named(name: str) -> Commands: ...
    @property
    def name(self) -> str: ...
    def define(
        self,
        words: Union[str, Sequence[str]],
        function: Callable[..., Value],
        *,
        kinds: Union[KindName, Iterable[KindName]] = "every",
        arguments: Sequence[Union[Argument, str]] = (),
        summary: str = "",
    ) -> None: ...
    def list(self) -> List[Dict[str, Any]]: ...
    def __copy__(self) -> "Commands": ...

class Pipe:
    """A compiled pipe: checked once, evaluated any number of times from any thread."""

    @property
    def text(self) -> str: ...
    @property
    def commands(self) -> Optional[Commands]: ...
    @property
    def warnings(self) -> List[Diagnostic]: ...
    @property
    def command_count(self) -> int: ...
    def evaluate(self, data: Value = None) -> Value: ...
    def evaluate_json(self, record: Record) -> Value: ...
    def map_json(
        self,
        records: Iterable[Record],
        *,
        output: Literal["value", "json", "text"] = "value",
        errors: Literal["raise", "return"] = "raise",
    ) -> Iterator[Any]: ...
    def map_json_lines(
        self,
        file: BinaryReader,
        *,
        output: Literal["value", "json", "text"] = "value",
        errors: Literal["raise", "return"] = "raise",
    ) -> Iterator[Any]: ...
    def __reduce__(self) -> Tuple[Callable[[str, Optional[Commands]], "Pipe"], Tuple[str, Optional[Commands]]]: ...

def compile(pipe: str, commands: Optional[Commands] = None) -> Pipe: ...
def transform(pipe: str, data: Optional[Mapping[Any, Any]] = None) -> Value: ...
def _restore_pipe(text: str, commands: Optional[Commands]) -> Pipe: ...

__all__: List[str]
