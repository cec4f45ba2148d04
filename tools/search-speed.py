#!/usr/bin/env python3
"""Nodes per CPU second of the engine's searches, side by side in one run.

Usage: search-speed.py [ENGINE] [--seconds 10] [--rounds 1]
                       [--search Classic --search Strong[:Threads=2] ...]

For each of the four positions of the peer table (the start position,
Kiwipete, WAC.039, WAC.047) and each search named, in
turn, ENGINE (default build/tarvolen under the repository root) is started
afresh in UCI mode, told "setoption name Search value S" (and any
NAME=VALUE after a colon), "position fen ...", "go movetime MS", and its
node count from the line before "bestmove" is divided by the CPU seconds
the process used (from /proc), so that other work on the machine counts
less.  --rounds repeats the whole table, alternating, and the median is
reported.  Prints a markdown table of millions of nodes per CPU second,
with each search's ratio to the first one named.
"""
import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.timing import PEER_POSITIONS as POSITIONS, timed_search  # noqa: E402

def measure(engine, search, fen, milliseconds, cwd):
    name, _, extra = search.partition(":")
    options = [("Search", name)] + [tuple(o.split("=", 1)) for o in extra.split(",") if o]
    options.append(("OwnBook", "false"))
    _, used, nodes = timed_search(engine, fen, f"movetime {milliseconds}", options, cwd)
    if used <= 0:
        raise RuntimeError(f"no CPU time measured for {search} on {fen}: search longer")
    return nodes / used


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("engine", nargs="?", default=os.path.join(here, "..", "build", "tarvolen"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--search", action="append", dest="searches")
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    searches = args.searches or ["Classic", "Strong"]
    results = {(label, s): [] for label, _, _ in POSITIONS for s in searches}
    with tempfile.TemporaryDirectory() as cwd:
        for _ in range(args.rounds):
            for label, _, fen in POSITIONS:
                for s in searches:
                    results[(label, s)].append(measure(args.engine, s, fen, int(args.seconds * 1000), cwd))
    print("| position | " + " | ".join(searches) + " |")
    print("|---" * (len(searches) + 1) + "|")
    for label, _, _ in POSITIONS:
        medians = [statistics.median(results[(label, s)]) for s in searches]
        cells = [f"{m / 1e6:.2f}" + (f" ({m / medians[0]:.2f})" if i else "") for i, m in enumerate(medians)]
        print(f"| {label} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
