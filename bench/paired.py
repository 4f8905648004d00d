#!/usr/bin/env python3
"""Compares two builds of pipette_bench, run by turns on one core.

    python3 bench/paired.py OLD_BENCH NEW_BENCH [ROUNDS] [FILTER] [CORE]
    python3 bench/paired.py --common OLD_BENCH NEW_BENCH [FILTER]

Each round runs both programs (in alternating order) with --benchmark_repetitions=5 under
`taskset -c CORE` and takes each benchmark's median. For every benchmark it prints the best and
the median of the rounds for each program, and the median over rounds of NEW/OLD with the range
of the middle half of the rounds' ratios (from 4 rounds): on a shared machine the ratio within a
round varies much less than the times themselves.
Defaults: 16 rounds, the filter 'BM_InitTokenizer$|BM_TransformDriverPipe', core 1.

FILTER is a Python regular expression searched in the benchmarks' names (as
--benchmark_filter searches them). Builds from before the command families' rows had a name per
input list each command four times under one name, BM_Command/<family>/<command>; here the k-th
of a name listed four times takes the k-th input's name (ascii_short, utf8_short, ascii_1MiB,
utf8_1MiB, the order of bench/commands_bench.cpp), so that such a build pairs with a newer one
row by row. With --common, the script prints the names both builds have, so named, one a line:
the list to split into groups for several runs of the script.
"""
import json
import re
import statistics
import subprocess
import sys

# The inputs of the command families' rows, in the order commands_bench.cpp registers them.
COMMAND_INPUTS = ("ascii_short", "utf8_short", "ascii_1MiB", "utf8_1MiB")


def named(names):
    """The names of a program's benchmarks, in its order, each row with a name of its own."""
    counts = {}
    for name in names:
        counts[name] = counts.get(name, 0) + 1
    seen = {}
    out = []
    for name in names:
        if counts[name] == 1:
            out.append(name)
            continue
        if counts[name] != len(COMMAND_INPUTS):
            sys.exit(f"paired.py: {name} is listed {counts[name]} times; cannot tell its rows apart")
        k = seen.get(name, 0)
        seen[name] = k + 1
        out.append(f"{name}/{COMMAND_INPUTS[k]}")
    return out


def listed(program):
    """The program's benchmarks: (name as named() gives it, name as the program gives it)."""
    raw = subprocess.run([program, "--benchmark_list_tests"], capture_output=True, text=True,
                         check=True).stdout.split()
    return list(zip(named(raw), raw))


def exact(names):
    """A --benchmark_filter that selects exactly `names`."""
    def escape(name):
        return re.sub(r"([.\[\](){}*+?^$|\\])", r"\\\1", name)
    return "^(" + "|".join(escape(n) for n in sorted(set(names))) + ")$"


def medians(program, rows, core):
    """The median time and its unit of each of `rows` ((name, program's name) pairs), by name."""
    out = subprocess.run(
        ["taskset", "-c", core, program, f"--benchmark_filter={exact(raw for _, raw in rows)}",
         "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"],
        capture_output=True, text=True, check=True).stdout
    got = [b for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"]
    times = dict(zip(named([b["run_name"] for b in got]), ((b["real_time"], b["time_unit"]) for b in got)))
    return {name: times[name] for name, _ in rows}


def middle_half(ratios):
    """The range of the middle half of a benchmark's ratios, as text; empty for few rounds."""
    if len(ratios) < 4:
        return ""
    low, _, high = statistics.quantiles(ratios, n=4)
    return f"; middle half {low:.3f} to {high:.3f}"


def common(old, new, bench_filter):
    """The rows of each program whose names both have and `bench_filter` finds, in new's order."""
    pattern = re.compile(bench_filter)
    old_rows = dict(listed(old))
    new_rows = [(n, raw) for n, raw in listed(new) if pattern.search(n)]
    for name in sorted({n for n in old_rows if pattern.search(n)} - {n for n, _ in new_rows}):
        print(f"{name}: only in the old build", file=sys.stderr)
    for name in [n for n, _ in new_rows if n not in old_rows]:
        print(f"{name}: only in the new build", file=sys.stderr)
    new_rows = [(n, raw) for n, raw in new_rows if n in old_rows]
    return [(n, old_rows[n]) for n, _ in new_rows], new_rows


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--common":
        bench_filter = sys.argv[4] if len(sys.argv) > 4 else ""
        for name, _ in common(sys.argv[2], sys.argv[3], bench_filter)[1]:
            print(name)
        return
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    old, new = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    bench_filter = sys.argv[4] if len(sys.argv) > 4 else "BM_InitTokenizer$|BM_TransformDriverPipe"
    core = sys.argv[5] if len(sys.argv) > 5 else "1"
    rows = dict(zip((old, new), common(old, new, bench_filter)))
    if not rows[new]:
        sys.exit(f"paired.py: no benchmark of both builds matches {bench_filter!r}")
    times = {old: {}, new: {}}
    units = {}
    ratios = {}
    for i in range(rounds):
        got = {}
        for program in (old, new) if i % 2 == 0 else (new, old):
            got[program] = medians(program, rows[program], core)
            for name, (t, unit) in got[program].items():
                times[program].setdefault(name, []).append(t)
                units[name] = unit
        for name, (t, _) in got[new].items():
            ratios.setdefault(name, []).append(t / got[old][name][0])
    for name, _ in rows[new]:
        a, b = times[old][name], times[new][name]
        print(f"{name}: old best {min(a):.1f} median {statistics.median(a):.1f}; "
              f"new best {min(b):.1f} median {statistics.median(b):.1f} ({units[name]}); "
              f"new/old {statistics.median(ratios[name]):.3f} (median of {rounds} rounds"
              f"{middle_half(ratios[name])})")


if __name__ == "__main__":
    main()
