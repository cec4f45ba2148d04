#!/usr/bin/env python3
"""Measures how fast a UCI engine answers while it searches.

Usage: uci-stop-latency.py [ENGINE] [--runs 20] [--search 1.0] [--limit-ms 100] [--cwd DIR]

Starts ENGINE (default build/tarvolen under the repository root) in UCI mode
and repeats, cycling through a few positions: "position ...", "go infinite";
halfway through the --search seconds "isready", timed until "readyok"; at the
end "stop", timed until "bestmove".  Prints min / median / max of both, in
milliseconds, each measured from writing the command to reading the answer.

Exit status: 0 when every "stop" was answered within --limit-ms, 1 when one
was slower, 2 when the engine failed (no answer within 10 s, or died).
"""
import argparse
import os
import shlex
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.engines import EngineDied, EngineSilent, UciEngine  # noqa: E402

POSITIONS = [
    "position startpos",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", nargs="?", default=os.path.join(here, "..", "build", "tarvolen"))
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--search", type=float, default=1.0, help="seconds of search before stop")
    parser.add_argument("--limit-ms", type=float, default=100.0, help="the slowest stop allowed")
    parser.add_argument("--cwd", help="the engine's working folder (default: a new empty one)")
    args = parser.parse_args()

    argv = shlex.split(args.engine)
    if "/" in argv[0]:
        argv[0] = os.path.abspath(argv[0])
    cwd = args.cwd or tempfile.mkdtemp(prefix="uci-latency.")
    engine = UciEngine("engine", argv, cwd)
    stops, readies = [], []
    try:
        engine.start()
        for run in range(args.runs):
            engine.send("ucinewgame")
            engine.send(POSITIONS[run % len(POSITIONS)])
            engine.send("go infinite")
            time.sleep(args.search / 2)
            # Each time from writing the command to reading the answer.
            asked = engine.send("isready")
            answered, _ = engine.wait(lambda l: l == "readyok", 10.0)
            readies.append((answered - asked) * 1000)
            time.sleep(max(0.0, args.search / 2 - (answered - asked)))
            asked = engine.send("stop")
            answered, best = engine.wait(lambda l: l.startswith("bestmove"), 10.0)
            stops.append((answered - asked) * 1000)
            print(f"run {run + 1:2}: isready -> readyok {readies[-1]:7.2f} ms, stop -> bestmove {stops[-1]:7.2f} ms"
                  f"  ({best})", flush=True)
        engine.stop_process(5.0)
    except (EngineDied, EngineSilent) as error:
        print(f"uci-stop-latency: {error}", file=sys.stderr)
        engine.kill()
        return 2

    for label, values in (("isready -> readyok", readies), ("stop -> bestmove", stops)):
        print(f"{label:20} min {min(values):7.2f} ms  median {statistics.median(values):7.2f} ms  "
              f"max {max(values):7.2f} ms  ({len(values)} runs)")
    if max(stops) > args.limit_ms:
        print(f"uci-stop-latency: a stop took {max(stops):.2f} ms, over the limit of {args.limit_ms:g} ms")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
