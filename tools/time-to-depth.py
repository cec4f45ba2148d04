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
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
NODES = re.compile(r"\bnodes (\d+)")


def signature_positions():
    with open(os.path.join(HERE, "..", "bench", "Signature.cpp")) as f:
        text = f.read()
    block = text.split("Positions[] = {", 1)[1].split("};", 1)[0]
    return re.findall(r'"([^"]+)"', block)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(engine, fen, depth, options, cwd):
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=cwd)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    send("uci")
    for key, value in options:
        send(f"setoption name {key} value {value}")
    send(f"position fen {fen}")
    send("isready")
    for line in proc.stdout:
        if line.strip() == "readyok":
            break
    before = cpu_seconds(proc.pid)
    send(f"go depth {depth}")
    nodes = None
    for line in proc.stdout:
        if line.startswith("bestmove"):
            break
        m = NODES.search(line)
        if line.startswith("info") and m:
            nodes = int(m.group(1))
    used = cpu_seconds(proc.pid) - before
    send("quit")
    proc.wait(timeout=30)
    if nodes is None:
        raise RuntimeError(f"no node count from {engine} on {fen}")
    return used, nodes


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
                    seconds, nodes = measure(engines[k], fen, args.depth, options, cwd)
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
