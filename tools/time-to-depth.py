#!/usr/bin/env python3
"""CPU time of two engine builds to the same depth, side by side.

Usage: time-to-depth.py OLD NEW [--depth 11] [--rounds 1] [--option NAME=VALUE ...]

Each build (a tarvolen program) is started afresh in UCI mode for every
position of the search signature (read from bench/Signature.cpp), given
the options (default: Search=Strong, OwnBook=false, Hash=64, Threads=1), and
told "go depth D"; the CPU seconds the process used between "go" and
"bestmove" (from /proc) and the node count of its last info line are taken.
The builds alternate position by position, so that other work on the
machine falls on both alike.  Prints the totals of both, their ratio
(NEW / OLD: below 1 means NEW reaches the depth sooner), and nodes per CPU
second.  A change that alters the search changes both its node counts and
its speed: this is the figure that combines them; strength still needs a
match.
"""
import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.timing import signature_positions, timed_search  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--depth", type=int, default=11)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE")
    args = parser.parse_args()
    options = [("Search", "Strong"), ("OwnBook", "false"), ("Hash", "64"), ("Threads", "1")]
    for text in args.option:
        key, _, value = text.partition("=")
        options = [(k, v) for k, v in options if k != key] + [(key, value)]
    engines = [os.path.abspath(args.old), os.path.abspath(args.new)]
    ratios = []
    with tempfile.TemporaryDirectory() as cwd:
        for r in range(args.rounds):
            totals = [[0.0, 0], [0.0, 0]]
            for fen in signature_positions():
                order = (0, 1) if len(ratios) % 2 == 0 else (1, 0)
                for k in order:
                    _, seconds, nodes = timed_search(engines[k], fen, f"depth {args.depth}", options, cwd)
                    totals[k][0] += seconds
                    totals[k][1] += nodes
            ratios.append(totals[1][0] / totals[0][0])
            print(f"round {r + 1}: depth {args.depth}: OLD {totals[0][0]:.2f} s, {totals[0][1]} nodes, "
                  f"{totals[0][1] / totals[0][0] / 1e6:.2f} M nodes/CPU s; NEW {totals[1][0]:.2f} s, "
                  f"{totals[1][1]} nodes, {totals[1][1] / totals[1][0] / 1e6:.2f} M nodes/CPU s; "
                  f"time NEW/OLD {ratios[-1]:.3f}", flush=True)
    if len(ratios) > 1:
        print(f"median time NEW/OLD over {len(ratios)} rounds: {statistics.median(ratios):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
