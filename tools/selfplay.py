#!/usr/bin/env python3
"""Plays Tarvolen against itself (or another xboard engine) through the xboard
protocol and reports every game's result and anything suspicious: a refused
move, a crash, a hang or a claim the other side disputes.

Usage: selfplay.py ENGINE_A ENGINE_B [--games N] [--level "40 1 0"] [--sd D]
"""
import argparse
import os
import select
import subprocess
import sys
import tempfile
import time


class Engine:
    def __init__(self, command, folder):
        self.proc = subprocess.Popen(command, shell=True, cwd=folder, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.buffer = ""

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def read_line(self, timeout):
        end = time.time() + timeout
        while "\n" not in self.buffer:
            left = end - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.proc.stdout.fileno(), 65536).decode(errors="replace")
            if not chunk:
                return None if not self.buffer else self._take_rest()
            self.buffer += chunk
        line, self.buffer = self.buffer.split("\n", 1)
        return line

    def _take_rest(self):
        rest, self.buffer = self.buffer, ""
        return rest

    def close(self):
        try:
            self.send("quit")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
        return self.proc.returncode


RESULTS = ("1-0", "0-1", "1/2-1/2")


def play_game(cmd_white, cmd_black, setup, move_timeout, max_plies, log):
    folder = tempfile.mkdtemp(prefix="selfplay-")
    engines = [Engine(cmd_white, folder), Engine(cmd_black, folder)]
    try:
        for e in engines:
            e.send("xboard")
            e.send("new")
            for line in setup:
                e.send(line)
        # White's engine is told to play; Black's engine answers each move
        # it receives, as under a GUI.
        engines[0].send("go")
        side = 0
        plies = 0
        while plies < max_plies:
            mover = engines[side]
            while True:
                line = mover.read_line(move_timeout)
                if line is None:
                    return "hang-or-crash", f"engine {side} silent (exit {mover.proc.poll()})"
                log.write(f"[{side}] {line}\n")
                if line.startswith("Illegal move"):
                    return "illegal", line
                if line.startswith(RESULTS):
                    return line.split()[0], line
                if line.startswith("move "):
                    move = line.split()[1]
                    break
            other = engines[1 - side]
            other.send(move)
            plies += 1
            side = 1 - side
            # Check the other engine's reaction for refusals or claims.
            while True:
                r, _, _ = select.select([engines[1 - side].proc.stdout], [], [], 0.05)
                if not r and "\n" not in engines[1 - side].buffer:
                    break
                line = engines[1 - side].read_line(1)
                if line is None:
                    break
                log.write(f"[{1 - side}] {line}\n")
                if line.startswith("Illegal move"):
                    return "illegal", line
                if line.startswith(RESULTS):
                    return line.split()[0], line
        return "1/2-1/2", "ply limit"
    finally:
        codes = [e.close() for e in engines]
        if any(c not in (0, None) for c in codes):
            log.write(f"exit codes {codes}\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("white")
    parser.add_argument("black")
    parser.add_argument("--games", type=int, default=2)
    parser.add_argument("--sd", type=int, default=0)
    parser.add_argument("--st", type=int, default=0)
    parser.add_argument("--level", default="")
    parser.add_argument("--max-plies", type=int, default=400)
    parser.add_argument("--log", default="selfplay.log")
    args = parser.parse_args()
    setup = []
    if args.level:
        setup.append("level " + args.level)
    if args.sd:
        setup.append(f"sd {args.sd}")
    if args.st:
        setup.append(f"st {args.st}")
    tally = {}
    with open(args.log, "w") as log:
        for g in range(args.games):
            w, b = (args.white, args.black) if g % 2 == 0 else (args.black, args.white)
            log.write(f"=== game {g + 1}: {w} vs {b}\n")
            result, detail = play_game(w, b, setup, 60, args.max_plies, log)
            tally[result] = tally.get(result, 0) + 1
            print(f"game {g + 1}: {result} ({detail})", flush=True)
    print("summary:", tally)
    bad = sum(v for k, v in tally.items() if k not in RESULTS)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
