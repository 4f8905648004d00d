"""The stubs describe the module: mypy --strict accepts a program that uses it."""

import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))


def mypy(path):
    pytest.importorskip("mypy", reason="mypy (Debian python3-mypy) is not installed")
    return subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-incremental", "--cache-dir", os.devnull,
         str(path)],
        capture_output=True,
        text=True,
        timeout=240,
    )


def test_mypy_strict_accepts_the_typed_example():
    done = mypy(os.path.join(HERE, "typed_example.py"))
    assert done.returncode == 0, done.stdout + done.stderr


def test_mypy_strict_refuses_a_wrong_use(tmp_path):
    wrong = tmp_path / "wrong.py"
    wrong.write_text(
        "import pipette\n"
        "pipette.compile(1)\n"
        "pipette.compile('md5').map_json([1], output='yaml')\n"
    )
    done = mypy(wrong)
    assert done.returncode == 1
    assert 'Argument 1 to "compile"' in done.stdout
    assert '"map_json"' in done.stdout


def test_the_typed_example_runs():
    done = subprocess.run([sys.executable, os.path.join(HERE, "typed_example.py")],
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr


def test_help_shows_the_docstrings():
    import pipette

    for name in ("evaluate", "evaluate_json", "map_json", "map_json_lines"):
        assert "record" in getattr(pipette.Pipe, name).__doc__ or name == "evaluate"
    assert "compiled pipe" in pipette.Pipe.__doc__
    assert "EvaluationError" in pipette.Pipe.evaluate.__doc__
