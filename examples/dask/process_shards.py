#!/usr/bin/env python3
"""Evaluate one pipe over every record of a folder of JSON Lines shards, on a Dask cluster.

    python3 process_shards.py PIPE INPUT_DIR OUTPUT_DIR [--workers N] [--scheduler ADDRESS]

The client compiles the pipe once (a typo stops it here, before any worker starts), and the
compiled pipette.Pipe is pickled to the workers with the tasks. Each task maps the pipe over one
shard (*.jsonl, or *.jsonl.gz read through gzip) and writes OUTPUT_DIR/NAME.jsonl: one line per
record, the result's JSON text, or null for a record that failed, exactly as
`pipette --lines --json PIPE SHARD` writes it. Failed records are counted per shard and reported
with the first messages; the exit status is 1 when any record failed.

Without --scheduler it starts a local cluster of N worker processes (default 2) on this machine;
with --scheduler tcp://HOST:8786 it uses that running cluster, whose workers must import pipette.
"""

from __future__ import annotations

import argparse
import gzip
import os
import sys
import time
import warnings
from typing import Any, Dict, List

import pipette

MESSAGES_KEPT = 5


def shard_paths(folder: str) -> List[str]:
    names = sorted(n for n in os.listdir(folder) if n.endswith((".jsonl", ".jsonl.gz")))
    return [os.path.join(folder, n) for n in names]


def output_path(shard: str, folder: str) -> str:
    name = os.path.basename(shard)
    return os.path.join(folder, name[: -len(".gz")] if name.endswith(".gz") else name)


def process_shard(pipe: pipette.Pipe, shard: str, output: str) -> Dict[str, Any]:
    """Runs on a worker: maps `pipe` over the records of `shard` into `output`."""
    start = time.perf_counter()
    opener = gzip.open if shard.endswith(".gz") else open
    records = failed = 0
    messages: List[str] = []
    with warnings.catch_warnings():
        # A failed lookup goes on with null; it is no failure of the record.
        warnings.simplefilter("ignore", pipette.MissingKeyWarning)
        with opener(shard, "rb") as lines, open(output + ".part", "wb") as out:
            for result in pipe.map_json_lines(lines, output="json", errors="return"):
                records += 1
                if isinstance(result, pipette.EvaluationError):
                    failed += 1
                    if len(messages) < MESSAGES_KEPT:
                        messages.append(f"record {result.record}: command {result.command}: "
                                        f"{result.message}")
                    result = b"null"
                out.write(result)
                out.write(b"\n")
    os.replace(output + ".part", output)  # a shard's output appears whole or not at all
    return {"shard": shard, "output": output, "records": records, "failed": failed,
            "messages": messages, "seconds": time.perf_counter() - start}


def process(client: Any, pipe: pipette.Pipe, inputs: str, outputs: str) -> List[Dict[str, Any]]:
    """Maps `pipe` over every shard of the folder `inputs` on the cluster of `client`; returns
    each shard's report, in the order of the shards' names."""
    os.makedirs(outputs, exist_ok=True)
    shipped = client.scatter(pipe, broadcast=True)  # pickled once, sent to every worker
    futures = [client.submit(process_shard, shipped, shard, output_path(shard, outputs),
                             pure=False) for shard in shard_paths(inputs)]
    return list(client.gather(futures))


def run(pipe_text: str, inputs: str, outputs: str, workers: int, scheduler: str | None) -> int:
    from distributed import Client, LocalCluster

    try:
        pipe = pipette.compile(pipe_text)
    except pipette.PipeError as error:
        print(error, file=sys.stderr)
        return 3
    if scheduler:
        client = Client(scheduler)
        cluster = None
    else:
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    try:
        reports = process(client, pipe, inputs, outputs)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    total = failed = 0
    for report in reports:
        total += report["records"]
        failed += report["failed"]
        print(f"{report['shard']}: {report['records']} records, {report['failed']} failed"
              f" -> {report['output']} ({report['seconds']:.2f} s)")
        for message in report["messages"]:
            print(f"  {message}")
    print(f"{len(reports)} shards, {total} records, {failed} failed")
    return 1 if failed else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("pipe")
    parser.add_argument("inputs", help="folder of *.jsonl and *.jsonl.gz shards")
    parser.add_argument("outputs", help="folder for the output shards")
    parser.add_argument("--workers", type=int, default=2, help="local worker processes")
    parser.add_argument("--scheduler", help="address of a running scheduler, tcp://HOST:PORT")
    args = parser.parse_args()
    return run(args.pipe, args.inputs, args.outputs, args.workers, args.scheduler)


if __name__ == "__main__":
    sys.exit(main())
