"""The Dask example on a local cluster of two worker processes, against `pipette --lines`."""

import gzip
import os
import subprocess
import sys

import pytest

EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "process_shards.py")
PIPE = "index:email | strtolower | sha1"


def make_shards(folder):
    folder.mkdir()
    for shard in range(4):
        lines = []
        for i in range(2500):
            n = shard * 2500 + i
            if n % 97 == 0:
                lines.append(b'{"email":%d}' % n)  # sha1 of an integer: the record fails
            elif n % 101 == 0:
                lines.append(b"not json")
            elif n % 89 == 0:
                lines.append(b"")  # blank: no record
            else:
                lines.append(b'{"id":%d,"email":"User%d@Example.org"}' % (n, n))
        data = b"\n".join(lines) + b"\n"
        if shard % 2:
            with gzip.open(folder / f"part-{shard}.jsonl.gz", "wb") as out:
                out.write(data)
        else:
            (folder / f"part-{shard}.jsonl").write_bytes(data)


def test_two_workers_write_what_the_tool_writes(tmp_path):
    pytest.importorskip("dask", reason="Dask (Debian python3-dask) is not installed")
    pytest.importorskip("distributed", reason="distributed (Debian python3-distributed) is not installed")
    tool = os.environ.get("PIPETTE_BINARY")
    if not tool:
        pytest.skip("PIPETTE_BINARY does not name the built pipette tool (ctest sets it)")
    inputs, outputs = tmp_path / "in", tmp_path / "out"
    make_shards(inputs)
    done = subprocess.run(
        [sys.executable, EXAMPLE, PIPE, str(inputs), str(outputs), "--workers", "2"],
        capture_output=True,
        text=True,
        timeout=240,
        cwd=tmp_path,
    )
    assert done.returncode == 1, done.stderr  # some records fail, and that is reported
    report = done.stdout.splitlines()
    assert report[-1].startswith("4 shards, ")
    failed_total = 0
    for shard in sorted(os.listdir(inputs)):
        expected = subprocess.run(
            [tool, "--lines", "--json", PIPE, str(inputs / shard)], capture_output=True, timeout=60
        )
        name = shard[: -len(".gz")] if shard.endswith(".gz") else shard
        got = (outputs / name).read_bytes()
        assert got.splitlines() == expected.stdout.splitlines()  # record for record
        failed = expected.stderr.count(b"\n") - expected.stderr.count(b"warning:")
        line = next(r for r in report if r.startswith(str(inputs / shard) + ":"))
        assert f", {failed} failed" in line
        failed_total += failed
    assert failed_total > 0
    assert report[-1].endswith(f", {failed_total} failed")
