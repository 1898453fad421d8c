#!/usr/bin/env python3
"""What crossing into Python costs for a whole-history run: the same history of CELLS cells (default
100000: two operations over a grid of faces and edges, as the tool's benchmark makes it) parsed and named
by tevgn.run_history and, in C++, by the tool's ParseHistory and NameHistory (tevgn_python_bench_baseline).

Usage: PYTHONPATH=BUILD/python/tevgn-module python3 python/bench/bench_run.py BUILD [CELLS] [REPEATS]
"""

import gc
import os
import statistics
import subprocess
import sys
import tempfile
import time

import tevgn


def history(cells):
    """The tool benchmark's history: a grid of faces, an edge between neighbours, then all of it moved."""
    half = cells // 4
    faces = ",".join(f'"f{i}"' for i in range(half))
    edges = ",".join(f'"e{i}"' for i in range(half))
    lists = f'"cells": {{"faces": [{faces}], "edges": [{edges}]}}, "journal": [\n'
    grid = [f'{{"type":21,"outputs":["Grid.f{i}"],"text":"t{i}"}}' for i in range(half)]
    grid += [f'{{"type":21,"inputs":["Grid.f{i}","Grid.f{(i + 1) % half}"],"outputs":["Grid.e{i}"]}}' for i in range(half)]
    moved = [f'{{"type":23,"inputs":["Grid.f{i}"],"outputs":["Moved.f{i}"]}}' for i in range(half)]
    moved += [f'{{"type":24,"inputs":["Grid.e{i}"],"outputs":["Moved.e{i}"]}}' for i in range(half)]
    return (
        '{"version": 1, "operations": [\n{"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "body": "Grid", '
        + lists + ",\n".join(grid)
        + ']},\n{"uuid": "6ba7b810-9dad-11d1-80b4-00c04fd430c9", "body": "Moved", '
        + lists + ",\n".join(moved) + "]}]}\n"
    )


def main():
    build = sys.argv[1]
    cells = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 7
    text = history(cells)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
        file.write(text)
    try:
        baseline = os.path.join(build, "python", "tevgn_python_bench_baseline")
        done = subprocess.run([baseline, file.name, str(repeats)], capture_output=True, text=True, check=True)
        cpp = [float(s) for s in done.stdout.split()]
        python = []
        for _ in range(repeats):
            gc.collect()
            start = time.perf_counter()
            model = tevgn.run_history(text)
            python.append(time.perf_counter() - start)
            assert len(model) == 2
            del model
    finally:
        os.unlink(file.name)
    c, p = statistics.median(cpp), statistics.median(python)
    print(f"history of {cells} cells, {len(text) / 1e6:.1f} MB of JSON, {repeats} runs each")
    print(f"  C++    ParseHistory + NameHistory: median {c * 1e3:8.1f} ms, best {min(cpp) * 1e3:8.1f} ms")
    print(f"  Python tevgn.run_history(text):    median {p * 1e3:8.1f} ms, best {min(python) * 1e3:8.1f} ms")
    print(f"  ratio Python / C++: median {p / c:.2f}, best {min(python) / min(cpp):.2f} (aim: at most 2)")


if __name__ == "__main__":
    main()
