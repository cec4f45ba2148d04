#!/usr/bin/env python3
"""A fixture engine for the match runner's tests, in either protocol: it
plays the first legal move in coordinate order, shows a fixed score, and on
request misbehaves at a given ply of the game (counted from the start).

Usage: fixture_engine.py uci|xboard [--score-white CP] [--illegal-at PLY]
                         [--resign-at PLY] [--claim-at PLY] [--silent-at PLY]
                         [--crash-at PLY] [--name NAME]
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tarvolen_tools.rules import START_FEN, Position  # noqa: E402


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("protocol", choices=["uci", "xboard"])
    parser.add_argument("--score-white", type=int, default=0)
    for name in ("illegal", "resign", "claim", "silent", "crash"):
        parser.add_argument(f"--{name}-at", type=int, default=-1)
    parser.add_argument("--name", default="Fixture")
    args = parser.parse_args()
    board = Position()
    plies = 0

    def choose():
        """The move to play, or what to do instead."""
        if plies == args.silent_at:
            time.sleep(3600)
        if plies == args.crash_at:
            sys.exit(3)
        if plies == args.illegal_at:
            return "a1a1"
        return sorted(m.uci() for m in board.legal_moves())[0]

    def mover_score():
        return args.score_white if board.white_to_move else -args.score_white

    for raw in sys.stdin:
        words = raw.split()
        if not words:
            continue
        if args.protocol == "uci":
            if words[0] == "uci":
                say(f"id name {args.name}")
                say("uciok")
            elif words[0] == "isready":
                say("readyok")
            elif words[0] == "position":
                board = Position(START_FEN if words[1] == "startpos" else " ".join(words[2:8]))
                moves = words[words.index("moves") + 1:] if "moves" in words else []
                for m in moves:
                    board.make(board.legal_move(m))
                plies = len(moves)
            elif words[0] == "go":
                say(f"info depth 1 score cp {mover_score()} nodes 1 pv {sorted(m.uci() for m in board.legal_moves())[0]}")
                say(f"bestmove {choose()}")
            elif words[0] == "quit":
                return
            continue
        if words[0] == "protover":
            say(f'feature myname="{args.name}" setboard=1 ping=1 usermove=1 done=1')
        elif words[0] == "ping":
            say(f"pong {words[1]}")
        elif words[0] == "new":
            board, plies = Position(), 0
        elif words[0] == "setboard":
            board = Position(" ".join(words[1:]))
        elif words[0] == "usermove":
            board.make(board.legal_move(words[1]))
            plies += 1
        elif words[0] == "go":
            if plies == args.resign_at:
                say("resign")
                continue
            if plies == args.claim_at:
                say("1/2-1/2 {a draw by repetition}")
                continue
            move = choose()
            say(f"1 {mover_score()} 0 1 {move}")
            say(f"move {move}")
            legal = board.legal_move(move)
            if legal:
                board.make(legal)
                plies += 1
        elif words[0] == "quit":
            return


if __name__ == "__main__":
    main()
