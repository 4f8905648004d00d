#!/usr/bin/env python3
"""Times the driver against the floor program (the same 100,000 lines by direct calls).

Reports the median wall time of each over RUNS runs and their ratio, with standard output sent
to /dev/null (the cheapest write there is, so the strictest ratio), to a regular file and into
a pipe that cat reads, and the driver's peak memory. The two run by turns, each pair in a row:
the median, smallest and largest of the pairs' ratios follow the ratio of the medians.
With CORE, this script and every program it starts (cat too) run on that core alone; without
it, wherever the caller's affinity lets them (pin the whole run with taskset -c N instead).
Usage: python3 bench/driver_vs_floor.py [BUILD_DIR] [RUNS] [CORE]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(program, out):
    start = time.perf_counter()
    subprocess.run([program], stdout=out, check=True)
    return time.perf_counter() - start


def run_into_pipe(program):
    """The program's time with its output read through a pipe by cat, until cat has it all."""
    start = time.perf_counter()
    reader = subprocess.Popen(["cat"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
    subprocess.run([program], stdout=reader.stdin, check=True)
    reader.stdin.close()
    reader.wait()
    return time.perf_counter() - start


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    if len(sys.argv) > 3:
        os.sched_setaffinity(0, {int(sys.argv[3])})
    driver = os.path.join(build, "tools/driver/pipette-driver")
    floor = os.path.join(build, "bench/pipette-floor")
    for program in (driver, floor):
        if not os.access(program, os.X_OK):
            sys.exit(f"missing {program}: build first with bash build.sh build")
    if subprocess.run([driver], capture_output=True).stdout != subprocess.run(
            [floor], capture_output=True).stdout:
        sys.exit("the driver and the floor print different lines")
    def median_times(sink):
        # Alternate the two so that both see the same machine load.
        times = {driver: [], floor: []}
        for _ in range(runs):
            for program in (driver, floor):
                if sink is None:
                    times[program].append(run_into_pipe(program))
                    continue
                with open(sink, "wb") as out:
                    times[program].append(run(program, out))
        pairs = [d / f for d, f in zip(times[driver], times[floor])]
        return statistics.median(times[driver]), statistics.median(times[floor]), pairs

    results = [("/dev/null", median_times(os.devnull))]
    with tempfile.TemporaryDirectory() as folder:
        results.append(("a file", median_times(os.path.join(folder, "lines.txt"))))
    results.append(("a pipe (read by cat)", median_times(None)))
    # The peak of the driver's own memory, from GNU time: a child of this process would count
    # this process's memory too.
    timed = subprocess.run(["/usr/bin/time", "-f", "%M", driver], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True)
    peak = timed.stderr.strip().splitlines()[-1]
    for sink, (d, f, pairs) in results:
        print(f"output to {sink}:")
        print(f"  driver  {d:.3f} s  ({d * 10:.2f} us per line)")
        print(f"  floor   {f:.3f} s  ({f * 10:.2f} us per line)")
        print(f"  ratio   {d / f:.2f}  (pairs: median {statistics.median(pairs):.2f}, "
              f"min {min(pairs):.2f}, max {max(pairs):.2f})")
    print(f"driver peak memory {peak} KiB")

if __name__ == "__main__":
    main()
