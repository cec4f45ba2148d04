#!/usr/bin/env python3
"""An xboard engine that plays two fixed moves and resigns in the same
instant as its second one: the race that a real opponent (GNU Chess) showed,
where the other engine is already thinking on that last move when the game
ends, and its answer reaches the interface after the next game has begun.

As White it plays e2e4 then g1f3, as Black g8f6 then b8c6: moves that stay
legal whatever the other side plays in between.  It announces no ping
(so the interface never waits on it) and needs nothing but Python.

Usage: move-and-resign.py        (speaks xboard on standard input and output)
"""
import re
import sys

MOVES = {"white": ["e2e4", "g1f3"], "black": ["g8f6", "b8c6"]}
COORDINATE = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    played = []          # the game's moves, both sides
    mine = "black"       # the colour we play
    force = False

    def to_move():
        return "white" if len(played) % 2 == 0 else "black"

    def play_if_our_turn():
        if force or to_move() != mine:
            return
        ours = len(played) // 2
        if ours >= len(MOVES[mine]):
            return
        move = MOVES[mine][ours]
        played.append(move)
        say(f"move {move}")
        if ours == len(MOVES[mine]) - 1:
            say("resign")

    for raw in sys.stdin:
        line = raw.rstrip("\r\n").strip()
        word = line.split(" ", 1)[0]
        if word == "protover":
            say('feature myname="move-and-resign" usermove=0 sigint=0 sigterm=0 setboard=0 done=1')
        elif word == "new":
            played, mine, force = [], "black", False
        elif word == "force":
            force = True
        elif word == "go":
            force = False
            mine = to_move()
            play_if_our_turn()
        elif word == "quit":
            return
        elif word == "ping":
            say("pong" + line[4:])
        elif COORDINATE.match(line):
            played.append(line)
            play_if_our_turn()


if __name__ == "__main__":
    main()
