#!/usr/bin/env python3
"""The Python module's speed, each figure paired with its floor in the same run.

    /usr/bin/python3 bench/python_module.py [BUILD_DIR] [RECORDS] [ROUNDS]

Run with the interpreter the module was built for (the system's python3). Defaults: build/release,
1,000,000 records, 5 rounds. Each round measures every case once, in turns; the figures are the
medians over the rounds of the ratios measured within a round (a shared machine moves both
sides of a ratio together). It prints:

  1. Pipe.evaluate of `index:name | strtolower | md5` over a one-member dict, against the
     pure-Python hashlib.md5(d['name'].lower().encode()).hexdigest() (target: at most 1.0);
  2. map_json over RECORDS records of a list, against `pipette --lines -j 1` over the same records
     in a file (target: at most 1.5), and against json.loads plus the expression of 1 (target: at
     least 3 times faster);
  3. map_json from 4 Python threads, each over all the records, against one thread: the
     throughput's ratio (target: at least 3);
  4. the Dask example's processing (process_shards.process on a local cluster of one worker
     process, started before the clock runs) over the records in 4 shards, against
     map_json_lines writing the same output in this process: the time's ratio, i.e. the
     inverse ratio of one worker's throughput (target: at most 1.5). Skipped when Dask is not
     installed.
"""

import collections
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import timeit

PIPE = "index:name | strtolower | md5"


def best_of(function, number, repeat=5):
    return min(timeit.repeat(function, number=number, repeat=repeat)) / number


def timed(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def drain(iterator):
    collections.deque(iterator, maxlen=0)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    sys.path.insert(0, os.path.join(build, "bindings", "python"))
    import pipette

    tool = os.path.join(build, "cli", "pipette")
    example = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "dask",
                           "process_shards.py")
    pipe = pipette.compile(PIPE)
    member = {"name": "AtEst"}
    records = [json.dumps({"name": f"User{i}", "id": i, "tags": ["a", "b"]}).encode()
               for i in range(count)]
    work = tempfile.mkdtemp(prefix="pipette-bench-")
    lines_path = os.path.join(work, "records.jsonl")
    with open(lines_path, "wb") as out:
        out.write(b"\n".join(records) + b"\n")
    shards = os.path.join(work, "shards")
    os.mkdir(shards)
    for s in range(4):
        with open(os.path.join(shards, f"part-{s}.jsonl"), "wb") as out:
            out.write(b"\n".join(records[s::4]) + b"\n")
    try:
        from distributed import Client, LocalCluster

        sys.path.insert(0, os.path.dirname(example))
        import process_shards

        cluster = LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None)
        client = Client(cluster)
    except ImportError:
        client = None

    def pure_python():
        return hashlib.md5(member["name"].lower().encode()).hexdigest()

    assert pure_python() == pipe.evaluate(member)

    def json_and_python():
        for r in records:
            hashlib.md5(json.loads(r)["name"].lower().encode()).hexdigest()

    def tool_lines():
        subprocess.run([tool, "--lines", "-j", "1", PIPE, lines_path], check=True,
                       stdout=subprocess.DEVNULL)

    def threads(n):
        workers = [threading.Thread(target=lambda: drain(pipe.map_json(records)))
                   for _ in range(n)]
        start = time.perf_counter()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        return time.perf_counter() - start

    def lines_in_process():
        out_dir = os.path.join(work, "local")
        os.makedirs(out_dir, exist_ok=True)
        for name in sorted(os.listdir(shards)):
            with open(os.path.join(shards, name), "rb") as lines, \
                    open(os.path.join(out_dir, name), "wb") as out:
                for result in pipe.map_json_lines(lines, output="json", errors="return"):
                    out.write(result)
                    out.write(b"\n")

    def dask_example():
        process_shards.process(client, pipe, shards, os.path.join(work, "dask"))

    ratios = collections.defaultdict(list)
    for _ in range(rounds):
        python_ns = best_of(pure_python, 200_000) * 1e9
        evaluate_ns = best_of(lambda: pipe.evaluate(member), 200_000) * 1e9
        ratios["evaluate / pure Python"].append(evaluate_ns / python_ns)
        one = timed(lambda: drain(pipe.map_json(records)))
        ratios["map_json / pipette --lines -j 1"].append(one / timed(tool_lines))
        ratios["json.loads + Python / map_json"].append(timed(json_and_python) / one)
        ratios["4 threads' throughput / 1 thread's"].append(4 * threads(1) / threads(4))
        if client is not None:
            ratios["Dask example (1 worker) / map_json_lines"].append(
                timed(dask_example) / timed(lines_in_process))
        ratios["_evaluate ns"].append(evaluate_ns)
        ratios["_python ns"].append(python_ns)
        ratios["_map_json ns per record"].append(one / count * 1e9)

    print(f"pipette Python module, {count} records, {rounds} rounds, medians")
    for name, values in ratios.items():
        label = name.lstrip("_")
        print(f"  {label:45s} {statistics.median(values):8.2f}   "
              f"(min {min(values):.2f}, max {max(values):.2f})")
    if client is None:
        print("  Dask example: skipped, distributed is not installed (Debian python3-distributed)")
    else:
        client.close()
        cluster.close()


if __name__ == "__main__":
    main()
