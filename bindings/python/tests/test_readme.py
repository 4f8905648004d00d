"""The Python sessions the READMEs show give what they show (as doctests)."""

import doctest
import os
import re

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
READMES = ["README.md", os.path.join("bindings", "python", "README.md")]


def sessions(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as readme:
        return re.findall(r"^```pycon\n(.*?)^```$", readme.read(), re.S | re.M)


@pytest.mark.parametrize("path", READMES)
def test_every_python_session_prints_what_it_shows(path):
    blocks = sessions(path)
    assert blocks, f"{path} shows no Python session"
    # The blocks of one README run one after another, as one session.
    test = doctest.DocTestParser().get_doctest("\n".join(blocks), {}, path, path, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    failures = []
    runner.run(test, out=failures.append)
    assert runner.failures == 0, "".join(failures)
