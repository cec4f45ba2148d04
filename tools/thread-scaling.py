#!/usr/bin/env python3
"""Time to a fixed depth and nodes per second of the strong search on 1 and N threads.

Usage: thread-scaling.py [ENGINE] [--depth 13] [--threads 1,2] [--hash 64]

For each position of the search signature (read from bench/Signature.cpp),
and for each thread count in turn, ENGINE (default build/tarvolen under the
repository root) is started afresh in UCI mode with Search=Strong, the
given Hash and Threads, no book, and told "go depth D".  The wall time from
"go" to "bestmove" and the node count of the last info line are taken.
The thread counts alternate position by position, so that the machine's
other work falls on both alike.  Prints a markdown table per position and
the totals: seconds to the depth, millions of nodes per second, and each
count's time-to-depth speed-up over the first.

With more than one thread the search is not deterministic: single
positions vary from run to run; the totals over the list are the figure.
"""
import argparse
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from tarvolen_tools.timing import signature_positions, timed_search  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("engine", nargs="?", default=os.path.join(HERE, "..", "build", "tarvolen"))
    parser.add_argument("--depth", type=int, default=13)
    parser.add_argument("--threads", default="1,2")
    parser.add_argument("--hash", type=int, default=64)
    args = parser.parse_args()
    engine = os.path.abspath(args.engine)
    counts = [int(t) for t in args.threads.split(",")]
    positions = signature_positions()
    rows = []
    with tempfile.TemporaryDirectory() as cwd:
        for number, fen in enumerate(positions, 1):
            options = [("Search", "Strong"), ("OwnBook", "false"), ("Hash", args.hash)]
            rows.append([timed_search(engine, fen, f"depth {args.depth}", options + [("Threads", t)], cwd)[0::2]
                         for t in counts])
            cells = " | ".join(f"{s:.2f} s, {n / s / 1e6:.2f} M/s" for s, n in rows[-1])
            print(f"| {number} | {cells} |", flush=True)
    print()
    print(f"Totals over {len(positions)} positions at depth {args.depth}:")
    print("| threads | seconds to depth | nodes | M nodes/s | time-to-depth speed-up | nps ratio |")
    print("|---|---|---|---|---|---|")
    totals = [(sum(r[k][0] for r in rows), sum(r[k][1] for r in rows)) for k in range(len(counts))]
    for t, (s, n) in zip(counts, totals):
        print(f"| {t} | {s:.2f} | {n} | {n / s / 1e6:.2f} | {totals[0][0] / s:.2f} | "
              f"{(n / s) / (totals[0][1] / totals[0][0]):.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
