#!/usr/bin/env python3
"""Times two programs (two builds of one program) by turns, on one core.

    python3 bench/paired_programs.py [--rounds N] [--core C] [--stdin FILE] OLD NEW -- ARGS...

Each round runs OLD and NEW once each with ARGS (in alternating order), under `taskset -c C`, with
standard input from FILE (or /dev/null) and standard output to /dev/null, and takes their wall
times. It prints the median time of each and the median over rounds of NEW/OLD: on a shared
machine the ratio within a round varies much less than the times themselves. Defaults: 21
rounds, core 1. For example, the driver of two build trees, then their lines mode:

    python3 bench/paired_programs.py build/a/tools/driver/pipette-driver \\
        build/b/tools/driver/pipette-driver
    python3 bench/paired_programs.py --stdin records.jsonl build/a/cli/pipette \\
        build/b/cli/pipette -- -l -j 1 'index:name | strtolower | md5'
"""
import argparse
import statistics
import subprocess
import time


def run(program, args, stdin, core):
    with open(stdin, "rb") as source:
        start = time.perf_counter()
        subprocess.run(["taskset", "-c", core, program, *args], stdin=source,
                       stdout=subprocess.DEVNULL, check=True)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--core", default="1")
    parser.add_argument("--stdin", default="/dev/null")
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("args", nargs="*")
    options = parser.parse_args()
    times = {options.old: [], options.new: []}
    ratios = []
    for i in range(options.rounds):
        got = {}
        order = (options.old, options.new) if i % 2 == 0 else (options.new, options.old)
        for program in order:
            got[program] = run(program, options.args, options.stdin, options.core)
            times[program].append(got[program])
        ratios.append(got[options.new] / got[options.old])
    old, new = times[options.old], times[options.new]
    print(f"old median {statistics.median(old) * 1e3:.1f} ms, new median "
          f"{statistics.median(new) * 1e3:.1f} ms; new/old {statistics.median(ratios):.3f} "
          f"(median of {options.rounds} rounds; best {min(ratios):.3f}, worst {max(ratios):.3f})")


if __name__ == "__main__":
    main()
