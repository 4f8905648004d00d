"""Shared fixtures of the pytest suites of the pipette module."""

import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def tool():
    """Runs the command-line tool of the same build: tool(args, stdin=b"") gives its stdout."""
    binary = os.environ.get("PIPETTE_BINARY")
    if not binary or not os.path.exists(binary):
        pytest.skip("PIPETTE_BINARY does not name the built pipette tool (ctest sets it)")

    def run(args, stdin=b"", check=True):
        done = subprocess.run([binary, *args], input=stdin, capture_output=True, timeout=60)
        if check and done.returncode not in (0, 1):
            raise AssertionError(f"pipette {args} exited {done.returncode}: {done.stderr!r}")
        return done.stdout

    return run
