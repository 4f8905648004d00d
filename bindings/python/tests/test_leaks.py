"""A million evaluations hold no more memory than the first ones."""

import tracemalloc

import pipette


def resident_kib():
    with open("/proc/self/statm") as statm:
        pages = int(statm.read().split()[1])
    return pages * 4


def test_a_million_calls_do_not_grow_memory():
    pipe = pipette.compile("index:name | strtolower | md5")
    failing = pipette.compile("index:n | divide:0")
    data = {"name": "AtEst"}

    def run(count):
        for _ in range(count):
            pipe.evaluate(data)
        for _ in range(count // 100):
            try:
                failing.evaluate({"n": 1})
            except pipette.EvaluationError:
                pass
        for _ in pipe.map_json(b'{"name":"x"}' for _ in range(count // 10)):
            pass

    run(100_000)
    # The C++ side: what the process holds stays where it was.
    resident_before = resident_kib()
    run(1_000_000)
    assert resident_kib() - resident_before < 4 * 1024
    # The Python side: no object is left behind.
    tracemalloc.start()
    before = tracemalloc.take_snapshot()
    run(1_000_000)
    after = tracemalloc.take_snapshot()
    tracemalloc.stop()
    grown = sum(s.size_diff for s in after.compare_to(before, "filename"))
    assert grown < 64 * 1024, after.compare_to(before, "lineno")[:5]
