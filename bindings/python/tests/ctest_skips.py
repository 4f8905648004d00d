"""A pytest plugin for ctest: a file whose tests were all skipped exits with status 77, which
ctest reports as a skipped test (SKIP_RETURN_CODE) rather than a pass; the reasons are printed
by -rs."""

import pytest

_outcomes = {"ran": 0, "skipped": 0}


def pytest_runtest_logreport(report):
    if report.when == "call" and not report.skipped:
        _outcomes["ran"] += 1
    elif report.skipped:
        _outcomes["skipped"] += 1


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session, exitstatus):
    if exitstatus == 0 and _outcomes["skipped"] and not _outcomes["ran"]:
        session.exitstatus = 77
