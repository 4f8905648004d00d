"""A program that uses pipette's typed surface; test_typing checks it with mypy --strict."""

import gzip
import pickle
from typing import Any, List

import pipette


def slug(current: Any, separator: str = "-") -> str:
    return separator.join(str(current).lower().split())


def main() -> List[Any]:
    commands = pipette.Commands()
    commands.define("slug", slug, kinds=["string"], arguments=[pipette.Argument("SEP", optional=True)])
    pipe: pipette.Pipe = pipette.compile("index:title | slug", commands)
    results: List[Any] = [pipe.evaluate({"title": "A B"}), pipe.evaluate_json(b'{"title":"C"}')]
    results.extend(pipe.map_json([b'{"title":"D"}'], output="json", errors="return"))
    with gzip.open("/dev/null", "rb") as lines:
        results.extend(pipe.map_json_lines(lines))
    try:
        pipette.compile("strtolowr")
    except pipette.PipeError as error:
        results.append((error.offset, error.length, error.command, error.diagnostics[0].message))
    copy: pipette.Pipe = pickle.loads(pickle.dumps(pipe))
    results.append((copy.text, pipette.transform("static:a", None)))
    return results


if __name__ == "__main__":
    print(main())
