"""No reference leaks: 1e5 create/compare/release rounds keep the process's memory flat."""

import gc

import tevgn


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096


def rounds(count, cell_name):
    for i in range(count):
        name = tevgn.Name(["s%d" % (i % 1000), "t"])
        other = tevgn.Name.from_bytes(name.to_bytes())
        assert name == other and hash(name) == hash(other) and name.match(cell_name) is False
        del name, other
        assert cell_name == cell_name.__class__(list(cell_name.content))


def test_create_compare_release_keeps_memory_flat(before_path):
    cell_name = tevgn.run_history(before_path).cell("Pad.f3").name
    live = tevgn._live_names()
    rounds(10_000, cell_name)  # warm up the allocators
    gc.collect()
    start = resident_bytes()
    rounds(100_000, cell_name)
    gc.collect()
    grown = resident_bytes() - start
    # A name leaked per round would take well over 100 bytes each: more than 10 MB over 1e5 rounds.
    assert grown < 2 * 1024 * 1024, f"resident memory grew by {grown} bytes"
    assert tevgn._live_names() == live
