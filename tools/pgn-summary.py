#!/usr/bin/env python3
"""Summarises an xboard match from its saved PGN and its debug log.

Usage: pgn-summary.py [--engine NAME] [--games N] [--xboard-status S]
                      [--polyglot-log POLYGLOT.log] GAMES.pgn [XBOARD.debug]

Prints the score from NAME's side (wins/draws/losses), one line per game, the
average game length, and every game that ended abnormally: an illegal move, an
engine that died, a time forfeit or a disputed (false) claim, naming the side
at fault.  From the debug log (NAME must be xboard's "first" engine) it adds
what the engine said that xboard may have taken as an error or a claim, moves
that came after a game had ended, engine restarts, the lowest clock xboard sent
NAME and the lowest NAME had left after one of its moves (xboard's clock at the
"time" before the move less the time until "move").

With --polyglot-log (NAME played in its UCI mode through polyglot, whose log
holds both sides) it adds the UCI side: how many lines the engine printed
before "uciok" at each start and that the handshake still completed, every
"go" against the clock it gave (longest think, lowest clock left at
"bestmove", a "go" never answered or answered after the clock ran out) and
engine lines that are no UCI.

The reading is tools/tarvolen_tools (pgn, xboard), as tools/match.py's
under --referee xboard, which reports on its own result folders.
Exit status: 0 all well, 1 NAME was at fault in some game, 2 the match is
incomplete (fewer games than --games, or xboard failed).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.pgn import classify, loser, read_pgn  # noqa: E402
from tarvolen_tools.xboard import debug_lines, polyglot_lines, scan_debug  # noqa: E402


def summary(games, engine, expected=0):
    """The score, the games and the faults as lines, and how many games NAME was at fault in."""
    name = engine.lower()
    wins = draws = losses = unfinished = 0
    at_fault = 0
    abnormal, lines = [], []
    for index, g in enumerate(games, 1):
        white, black = g["tags"].get("White", "?"), g["tags"].get("Black", "?")
        colour = "White" if name in white.lower() else "Black" if name in black.lower() else None
        result = g["result"]
        if result == "1/2-1/2":
            draws += 1
            outcome = "D"
        elif result in ("1-0", "0-1"):
            won = (result == "1-0") == (colour == "White")
            wins += won
            losses += not won
            outcome = "W" if won else "L"
        else:
            unfinished += 1
            outcome = "?"
        kind = classify(g["reason"])
        lines.append(f"  game {index:2}: {engine} {colour or '?':5} {result:7} {outcome} "
                     f"{(g['plies'] + 1) // 2:3} moves  {g['reason']}")
        if kind:
            culprit_colour = loser(result)
            culprit = (white if culprit_colour == "White" else black) if culprit_colour else "unclear"
            ours = culprit_colour is not None and culprit_colour == colour
            at_fault += ours
            last = " ".join(g["moves"][-6:])
            abnormal.append(f"  game {index}: {kind} by {culprit}{' <== ' + engine if ours else ''}: "
                            f"\"{g['reason']}\" ({result}, after {g['plies']} plies; last moves: {last})")
    out = [f"Match: {len(games)} game(s) in PGN" + (f" of {expected} requested" if expected else ""),
           f"Score for {engine}: +{wins} ={draws} -{losses}" + (f" (unfinished {unfinished})" if unfinished else "")
           + f"  => {wins + draws / 2:g}/{wins + draws + losses}"]
    if games:
        plies = [g["plies"] for g in games]
        out.append(f"Average game length: {sum(plies) / len(plies) / 2:.1f} moves ({sum(plies) / len(plies):.1f} "
                   f"plies), shortest {min(plies) // 2 + min(plies) % 2}, longest {max(plies) // 2 + max(plies) % 2}")
    out += ["Games:"] + (lines or ["  (none)"])
    out += ["Illegal moves / crashes / time forfeits / disputed claims:"] + (abnormal or ["  none"])
    return out, at_fault, unfinished


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default="Tarvolen")
    parser.add_argument("--games", type=int, default=0, help="games the match should have had")
    parser.add_argument("--xboard-status", type=int, default=0)
    parser.add_argument("--polyglot-log", help="polyglot's log, when NAME played through polyglot")
    parser.add_argument("pgn")
    parser.add_argument("debug", nargs="?")
    args = parser.parse_args()

    if not os.path.exists(args.pgn):
        print(f"PGN not readable: {args.pgn}")
    games = read_pgn(args.pgn)
    lines, at_fault, unfinished = summary(games, args.engine, args.games)
    print("\n".join(lines))
    if args.debug:
        facts = scan_debug(args.debug)
        if facts:
            print(f"From the debug log ({args.engine} = first engine):")
            print("\n".join(debug_lines(facts, args.engine, games, args.games)))
        else:
            print(f"debug log not readable: {args.debug}")
    uci_fault = False
    if args.polyglot_log:
        lines, uci_fault = polyglot_lines(args.polyglot_log, args.engine)
        print("\n".join(lines))

    incomplete = (args.games and len(games) < args.games) or unfinished or args.xboard_status != 0
    if incomplete:
        print(f"MATCH INCOMPLETE (xboard exit status {args.xboard_status})")
    if at_fault:
        print(f"{args.engine} was at fault in {at_fault} game(s)")
    if uci_fault:
        print(f"{args.engine} answered a \"go\" late or not at all, or died (polyglot's log)")
    return 1 if at_fault or uci_fault else 2 if incomplete else 0


if __name__ == "__main__":
    sys.exit(main())
