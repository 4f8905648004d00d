#!/usr/bin/env python3
"""Compares two builds of pipette_bench, run by turns on one core.

    python3 bench/paired.py OLD_BENCH NEW_BENCH [ROUNDS] [FILTER] [CORE]

Each round runs both programs (in alternating order) with --benchmark_repetitions=5 under
`taskset -c CORE` and takes each benchmark's median. For every benchmark it prints the best and
the median of the rounds for each program, and the median over rounds of NEW/OLD: on a shared
machine the ratio within a round varies much less than the times themselves.
Defaults: 16 rounds, the filter 'BM_InitTokenizer$|BM_TransformDriverPipe', core 1.
"""
import json
import statistics
import subprocess
import sys


def medians(program, bench_filter, core):
    out = subprocess.run(
        ["taskset", "-c", core, program, f"--benchmark_filter={bench_filter}",
         "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"],
        capture_output=True, text=True, check=True).stdout
    return {b["run_name"]: b["real_time"] for b in json.loads(out)["benchmarks"]
            if b.get("aggregate_name") == "median"}


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    bench_filter = sys.argv[4] if len(sys.argv) > 4 else "BM_InitTokenizer$|BM_TransformDriverPipe"
    core = sys.argv[5] if len(sys.argv) > 5 else "1"
    times = {old: {}, new: {}}
    ratios = {}
    for i in range(rounds):
        got = {}
        for program in (old, new) if i % 2 == 0 else (new, old):
            got[program] = medians(program, bench_filter, core)
            for name, t in got[program].items():
                times[program].setdefault(name, []).append(t)
        for name, t in got[new].items():
            ratios.setdefault(name, []).append(t / got[old][name])
    for name in times[old]:
        a, b = times[old][name], times[new][name]
        print(f"{name}: old best {min(a):.1f} median {statistics.median(a):.1f}; "
              f"new best {min(b):.1f} median {statistics.median(b):.1f} (ns); "
              f"new/old {statistics.median(ratios[name]):.3f} (median of {rounds} rounds)")


if __name__ == "__main__":
    main()
