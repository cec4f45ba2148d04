#!/usr/bin/env python3
"""Plays a match between two UCI engines through pipes and checks them.

Usage:
  uci-match.py ENGINE1 ENGINE2 [--games 20] [--time 10] [--inc 0.1]
               [--movetime MS] [--late-ms 1000] [--openings FILE]
               [--concurrency K] [--sprt ELO0,ELO1] [--alpha 0.05] [--beta 0.05]
               [--option1 NAME=VALUE ...] [--option2 NAME=VALUE ...]
               [--cwd1 DIR] [--cwd2 DIR] [--out DIR] [--max-plies 400]
  uci-match.py --self-test

ENGINE1 and ENGINE2 are commands (split like a shell would, e.g.
"build/tarvolen" or "/usr/games/stockfish").  ENGINE1 is the engine under
test: it has White in the odd games.  Games start from a table of ten
balanced openings, or from the games of --openings FILE (a PGN file like
tools/openings.pgn: moves in coordinate or standard notation, a FEN tag when
the game does not start from the initial position); each opening is played
twice with the colours swapped, and the schedule starts over when --games
asks for more.  Options are NAME=VALUE ("Skill Level=0"), or NAME alone for
a button.

The clock is --time seconds plus --inc seconds a move, sent as "go wtime
btime winc binc".  With --movetime MS each move is "go movetime MS" instead,
and a move that takes longer than MS plus --late-ms milliseconds loses the
game on time.

--concurrency K plays K games at once, each slot with its own pair of engine
processes, its own folder (OUT/slot-K: match.log, stderr files, the engines'
working folders, which get a copy of the files in --cwd1 / --cwd2 when
given) and its own log; games, PGN and report stay in game order.  --sprt
ELO0,ELO1 runs a sequential probability ratio test (logistic Elo, normal
approximation, error rates --alpha and --beta) on the games in game order:
once it accepts either hypothesis no further game starts, the running ones
are finished and counted.

Every move is checked here against the rules (tools/chess_rules.py, the
same as tactics.py's): an illegal move, a "go" not answered within the clock
(time loss) or not at all (hang: "stop" is sent, then the engine is killed),
and an engine whose output closes (crash) lose the game for that engine; a
crashed or hung engine is started anew for the next game.  Mate, stalemate,
the fifty-move rule, threefold repetition and insufficient material end the
game; --max-plies ends it as a draw.  The time of each move is measured from
writing "go" to reading "bestmove".

After each game a progress line ("uci-match: 10/200  +5 =2 -3", with the
LLR under --sprt); the report gives the score from ENGINE1's side, the Elo
difference ENGINE1 - ENGINE2 with its 95 % interval, the likelihood of
superiority, the SPRT's decision, each engine's think times and faults.

Left in --out (default a new /tmp/uci-match.XXXXXX): games.pgn, match.log
(every line both ways with its time), ENGINE stderr files, report.txt.
Exit status: 0 when ENGINE1 had no illegal move, crash, hang or time loss,
1 when it had any, 2 when the match could not be played (or was stopped).

--self-test checks the move generator (perft counts of known positions), the
game-end rules, the reading of openings files, engine options and --sprt,
and the statistics, and exits 0 when all agree.
"""
import argparse
import importlib.util
import math
import os
import queue
import re
import shutil
import shlex
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.rules import PERFT_CASES, START_FEN, Position, SanError, perft  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

# The statistics (Elo, LOS, SPRT) and the PGN reader are engine-match.py's.
_spec = importlib.util.spec_from_file_location("engine_match", os.path.join(HERE, "engine-match.py"))
engine_match = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(engine_match)

# ---------------------------------------------------------------------------
# Games: the rules themselves are chess_rules' (imported above); a game adds
# the moves played, the positions seen and how the game ends.


class Game:
    """A game from a starting position: the moves played and the positions seen."""

    def __init__(self, fen=START_FEN):
        self.start_fen = fen
        self.board = Position(fen)
        self.moves = []   # UCI texts
        self.sans = []
        self.seen = {self.board.key(): 1}

    def play(self, uci):
        """Plays a UCI move; False when it is not legal here."""
        legal = self.board.legal_uci()
        move = legal.get(uci)
        if move is None:
            return False
        self.sans.append(self.board.san(move, list(legal.values())))
        self.board.make(move)
        self.moves.append(uci)
        key = self.board.key()
        self.seen[key] = self.seen.get(key, 0) + 1
        return True

    def outcome(self):
        """(result, reason) when the rules end the game here, else None."""
        b = self.board
        if not b.legal_moves():
            if b.in_check():
                return ("0-1" if b.white_to_move else "1-0"), "checkmate"
            return "1/2-1/2", "stalemate"
        if b.insufficient_material():
            return "1/2-1/2", "insufficient material"
        if b.halfmoves >= 100:
            return "1/2-1/2", "fifty-move rule"
        if self.seen[b.key()] >= 3:
            return "1/2-1/2", "threefold repetition"
        return None

    def position_command(self):
        head = "position startpos" if self.start_fen == START_FEN else f"position fen {self.start_fen}"
        return head + (" moves " + " ".join(self.moves) if self.moves else "")


# (start, moves, expected outcome after them, or None for a game that goes on)
END_CASES = [
    (START_FEN, "f2f3 e7e5 g2g4 d8h4", ("0-1", "checkmate")),
    ("7k/8/6Q1/8/8/8/8/K7 w - - 0 1", "g6e6", None),
    ("7k/8/8/5Q2/8/8/8/K7 w - - 0 1", "f5f7", ("1/2-1/2", "stalemate")),
    ("7k/8/8/8/8/8/1q6/K7 w - - 0 1", "a1b2", ("1/2-1/2", "insufficient material")),
    ("7k/8/8/8/8/8/1n6/K6B w - - 0 1", "a1b2", ("1/2-1/2", "insufficient material")),
    # Bishops on one colour cannot mate; on both colours they can.
    ("7k/8/8/8/8/3b4/8/K6B w - - 0 1", "a1a2", ("1/2-1/2", "insufficient material")),
    ("7k/8/8/8/8/2b5/8/K6B w - - 0 1", "a1b1", None),
    ("7k/8/8/8/8/8/8/KN5N w - - 0 1", "a1b2", None),
    ("7k/8/8/8/8/8/8/K5R1 w - - 99 80", "g1g2", ("1/2-1/2", "fifty-move rule")),
    ("7k/8/8/8/8/8/8/K5R1 w - - 98 80", "g1g2", None),
    (START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", ("1/2-1/2", "threefold repetition")),
    (START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1", None),
    # An en-passant square counts only when the capture is legal: after e2e4
    # without a black pawn to take, the kings' walks repeat it three times;
    # with the pawn on f4 the position right after e2e4 differs from its
    # repetitions.
    ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e4 e8d7 e1d1 d7e8 d1e1 e8d7 e1d1 d7e8 d1e1",
     ("1/2-1/2", "threefold repetition")),
    ("4k3/8/8/8/5p2/8/4P3/4K3 w - - 0 1", "e2e4 e8d7 e1d1 d7e8 d1e1 e8d7 e1d1 d7e8 d1e1", None),
]

ILLEGAL_CASES = [
    (START_FEN, "e2e5"), (START_FEN, "e1g1"), (START_FEN, "e7e8q"), (START_FEN, "0000"),
    ("4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8"),           # a promotion names its piece
    ("4k3/8/8/8/8/8/8/R3K2R w - - 0 1", "e1g1"),          # no castling right
    ("r3k3/8/8/8/8/8/8/R3K2r w Q - 0 1", "e1c1"),         # castling out of check
    ("4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", "e2c3"),        # the knight is pinned
]


# (start, a line of moves as an engine shows it, the first illegal one or None)
# (scores of the plies played, --resign CP,MOVES, --draw PLY,CP,MOVES, expected result or None)
ADJUDICATION_CASES = [
    ([50, -60, 700, -700, 800, -750], (600, 2), None, "1-0"),       # both sides agree White wins
    ([-700, 650, -800, 900], (600, 2), None, "0-1"),                # ... and Black
    ([700, -700, 800, 100], (600, 2), None, None),                  # the loser does not agree
    ([700, None, 800, -750], (600, 2), None, None),                 # a move without a score
    ([700, -700, 100000, -100000], (600, 2), None, "1-0"),          # mate scores count
    ([0, 5, -3, 2], None, (4, 10, 2), "1/2-1/2"),
    ([0, 5, -3, 2], None, (5, 10, 2), None),                        # too early
    ([0, 5, -30, 2], None, (4, 10, 2), None),                       # one score too far from zero
]

INFO_SCORE_CASES = [
    ("info depth 5 score cp -34 nodes 100 pv e2e4", -34),
    ("info depth 9 score mate 3 pv d1h5", 100000),
    ("info depth 9 score mate -2 pv g1f3", -100000),
    ("info depth 9 score cp 40 lowerbound pv e2e4", None),
    ("info depth 9 nodes 5", None),
]

LINE_CASES = [
    (START_FEN, "e2e4 e7e5 g1f3 b8c6 f1b5", None),
    (START_FEN, "e2e4 e7e5 e2e4", "e2e4"),              # a move of the side no longer to move
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8 e1g1 c8b8", None),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8 e1g1 e8g8", "e8g8"),  # castled already
]


# (start, the info lines of one search, the (line, first illegal move) pairs expected): a pv
# seen again counts once, under its first line
PV_CASES = [
    (START_FEN, ["info depth 1 nodes 20 pv e2e4", "info depth 2 nodes 90 pv e2e4 e7e5",
                 "info depth 3 nodes 900 pv e2e4 e7e5 g1f3", "info depth 3 nodes 990 pv e2e4 e7e5 g1f3",
                 "info depth 4 nodes 4000 pv d2d4 d7d5 c2c4"], []),
    (START_FEN, ["info depth 2 nodes 90 pv e2e4 e7e5", "info depth 3 nodes 900 pv e2e4 e7e5 e1g1",
                 "info depth 3 nodes 990 pv e2e4 e7e5 e1g1", "info depth 3 nodes 999 pv e2e4 e2e4"],
     [("info depth 3 nodes 900 pv e2e4 e7e5 e1g1", "e1g1"), ("info depth 3 nodes 999 pv e2e4 e2e4", "e2e4")]),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", ["info depth 2 pv e8c8 e1g1", "info depth 3 pv e8c8 e1g1 e8g8"],
     [("info depth 3 pv e8c8 e1g1 e8g8", "e8g8")]),
]

# (PGN text, the openings read from it or the start of the error)
OPENINGS_FILE_CASES = [
    ('[Event "Ruy Lopez"]\n[Result "*"]\n\n1. e2e4 e7e5 2. g1f3 b8c6 3. f1b5 a7a6 *\n\n'
     '[Event "?"]\n\n1. d2d4 {comment} d7d5 (1... g8f6) 2. c2c4 $1 *\n',
     [("Ruy Lopez", START_FEN, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6".split()),
      ("opening 2", START_FEN, "d2d4 d7d5 c2c4".split())]),
    # Standard notation too: castling, a capture, a knight move named by its file, a check.
    ('[Event "Italian, castled"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O Nxe4 5. Nc3 Nxc3 6. dxc3 f6 '
     '7. Nh4 g6 8. Nxg6 hxg6 9. Bf7+ *\n',
     [("Italian, castled", START_FEN, "e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1 f6e4 b1c3 e4c3 d2c3 f7f6 "
                                      "f3h4 g7g6 h4g6 h7g6 c4f7".split())]),
    ('[Event "Rook ending"]\n[SetUp "1"]\n[FEN "8/8/4k3/8/8/4K3/4P3/7R b - - 0 40"]\n\n40... Kd5 41. Rh5+ *\n',
     [("Rook ending", "8/8/4k3/8/8/4K3/4P3/7R b - - 0 40", ["e6d5", "h1h5"])]),
    ('[Event "Broken"]\n\n1. e2e4 e7e5 2. e1g1 *\n', "game 1 (Broken): move e1g1 is not legal"),
    ('[Event "Bad FEN"]\n[FEN "8/8/8 w - - 0 1"]\n\n*\n', "game 1 (Bad FEN): not eight ranks"),
    # A start that cannot arise in a game: White to move with Black in check.
    ('[Event "Wrong side"]\n[FEN "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"]\n\n*\n',
     "game 1 (Wrong side): the side not to move is in check"),
    ("no games at all\n", "no games"),
]

# (--option text, the setoption command or None when refused)
OPTION_CASES = [
    ("Search=Strong", "setoption name Search value Strong"),
    ("Skill Level=0", "setoption name Skill Level value 0"),
    ("  Hash = 16 ", "setoption name Hash value 16"),
    ("Clear Hash", "setoption name Clear Hash"),
    ("UCI_Opponent=none 2500 computer x=y", "setoption name UCI_Opponent value none 2500 computer x=y"),
    ("=5", None),
]

# (command line, the values it must give or the start of the error); OPENINGS_PGN is tools/openings.pgn
ARGUMENT_CASES = [
    ("e1 e2", {"games": 20, "time": 10.0, "inc": 0.1, "movetime": None, "concurrency": 1, "sprt_test": None,
               "openings": 10, "late_ms": 1000}),
    ("e1 e2 --movetime 100 --concurrency 2 --openings OPENINGS_PGN --sprt 0,50 --option2 Skill_Level=0",
     {"movetime": 100, "concurrency": 2, "openings": 100, "sprt_test": (0.0, 50.0, -2.944, 2.944)}),
    ("e1 e2 --sprt=-5,5 --alpha 0.1 --beta 0.2", {"sprt_test": (-5.0, 5.0, -1.504, 2.079)}),
    ("e1", "two engine commands"),
    ("e1 e2 --sprt 50,0", "--sprt takes ELO0,ELO1"),
    ("e1 e2 --sprt 0,5 --alpha 0.5", "--alpha and --beta"),
    ("e1 e2 --movetime 0", "--movetime must be"),
    ("e1 e2 --concurrency 0", "--concurrency must be"),
    ("e1 e2 --option1 =3", "option without a name"),
    ("e1 e2 --openings /nonexistent/openings.pgn", "openings file not readable"),
]

# (wins, draws, losses, the statistics lines): engine-match.py's numbers
STATISTICS_CASES = [
    (5, 2, 3, ["Score 60.0 %, Elo engine1 - engine2: +70.4  (95 % interval -123.2 .. +330.5, +-226.8)",
               "Likelihood of superiority of engine1: 76.0 %"]),
    (0, 10, 0, ["Score 50.0 %, Elo engine1 - engine2: +0.0  (95 % interval +0.0 .. +0.0, +-0.0)",
                "Likelihood of superiority of engine1: 50.0 %"]),
    (3, 1, 0, ["Score 87.5 %, Elo engine1 - engine2: +338.0  (95 % interval +117.4 .. +inf)",
               "Likelihood of superiority of engine1: 95.8 %"]),
    (0, 0, 0, []),
]

# (wins, draws, losses, --sprt, the decision's start or None, the LLR)
SPRT_CASES = [
    (10, 10, 10, "-25,25", None, 0.0),   # an even score between symmetric bounds
    (30, 5, 2, "0,50", "H1 accepted", None),
    (2, 5, 30, "0,50", "H0 accepted", None),
    (12, 6, 10, "-10,10", None, None),
]


# (wins, draws, losses, the decision as (text, games, LLR) or None, the report line) under --sprt 0,50
SPRT_REPORT_CASES = [
    (30, 5, 2, ("H1 accepted (Elo >= 50 rather than <= 0)", 35, 3.1),
     "SPRT elo0 0 elo1 50 alpha 0.05 beta 0.05: H1 accepted (Elo >= 50 rather than <= 0) after 35 games "
     "(LLR +3.10); LLR +12.40 in [-2.94, 2.94] over all 37 games"),
    (3, 2, 3, None, "SPRT elo0 0 elo1 50 alpha 0.05 beta 0.05: no decision; LLR -0.11 in [-2.94, 2.94] "
                    "over all 8 games"),
    (12, 0, 0, None, "SPRT elo0 0 elo1 50 alpha 0.05 beta 0.05: no decision; LLR +0.00 in [-2.94, 2.94] "
                     "over all 12 games (every game ended alike: without any spread of results the LLR stays 0)"),
]


def self_test():
    failures = 0
    for fen, depth, expected in PERFT_CASES:
        got = perft(Position(fen), depth)
        ok = got == expected
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} perft {depth} = {got} (expected {expected}): {fen}")
    for fen, moves, expected in END_CASES:
        game = Game(fen)
        played = all(game.play(m) for m in moves.split())
        got = game.outcome() if played else ("illegal", moves)
        ok = got == expected
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {moves} -> {got} (expected {expected}): {fen}")
    for fen, move in ILLEGAL_CASES:
        ok = not Game(fen).play(move)
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {move} refused: {fen}")
    for fen, _, _ in PERFT_CASES:
        # One move's test agrees with the whole list on every move of the position, and on nonsense.
        board = Position(fen)
        legal = board.legal_uci()
        texts = [m.uci() for m in board.pseudo_moves()]
        texts += ["e2e5", "a1a1", "", "e7e8"]
        wrong = [t for t in texts if board.legal_move(t) != legal.get(t)]
        ok = not wrong
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} one move's legality as in the list of {len(legal)} legal moves"
              f"{': differs on ' + ' '.join(wrong) if wrong else ''}: {fen}")
    for fen, lines, expected in PV_CASES:
        got = illegal_pvs(Position(fen), lines)
        ok = got == expected
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {len(lines)} pv lines: {got}")
    for fen, line, expected in LINE_CASES:
        got = first_illegal(Position(fen), line.split())
        ok = got == expected
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} line {line}: first illegal {got} (expected {expected}): {fen}")
    sans = Game(START_FEN)
    for m in "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5 f1c4 e7e6 e1g1".split():
        sans.play(m)
    expected = "e4 d5 exd5 Qxd5 Nc3 Qa5 d4 Nf6 Nf3 Bf5 Bc4 e6 O-O".split()
    ok = sans.sans == expected
    failures += not ok
    print(f"{'ok  ' if ok else 'FAIL'} SAN {' '.join(sans.sans)}")
    total = 2 * len(PERFT_CASES) + len(END_CASES) + len(ILLEGAL_CASES) + len(PV_CASES) + len(LINE_CASES) + 1

    def check(ok, text):
        nonlocal failures, total
        total += 1
        failures += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {text}")

    for scores, resign, draw, expected in ADJUDICATION_CASES:
        rules = argparse.Namespace(resign_score=resign[0] if resign else 0, resign_moves=resign[1] if resign else 0,
                                   draw_after=draw[0] if draw else 0, draw_score=draw[1] if draw else 0,
                                   draw_moves=draw[2] if draw else 0)
        verdict = adjudicate(scores, len(scores), rules)
        got = verdict[0] if verdict else None
        check(got == expected, f"adjudication of {scores} with resign {resign}, draw {draw}: {got} "
                               f"(expected {expected})")
    for line, expected in INFO_SCORE_CASES:
        got = info_score(line)
        check(got == expected, f"score of {line!r}: {got} (expected {expected})")
    for text, expected in OPENINGS_FILE_CASES:
        try:
            got = parse_openings(text)
        except ValueError as error:
            got = str(error)
        ok = got == expected if isinstance(expected, list) else isinstance(got, str) and got.startswith(expected)
        check(ok, f"openings {text.splitlines()[0]!r} -> {got if isinstance(got, str) else len(got)}")
    try:
        book = read_openings(os.path.join(HERE, "openings.pgn"))
        check(len(book) == 100 and book[0][:2] == ("Ruy Lopez", START_FEN) and all(len(o[2]) >= 6 for o in book),
              f"tools/openings.pgn: {len(book)} openings, all legal, the first {book[0][0]} {' '.join(book[0][2])}")
    except ValueError as error:
        check(False, f"tools/openings.pgn: {error}")
    for text, expected in OPTION_CASES:
        try:
            got = parse_option(text)
        except ValueError:
            got = None
        check(got == expected, f"option {text!r} -> {got}")
    parser = build_parser()
    for line, expected in ARGUMENT_CASES:
        argv = [os.path.join(HERE, "openings.pgn") if w == "OPENINGS_PGN" else w for w in line.split()]
        try:
            args = read_arguments(parser, argv)
        except ValueError as error:
            check(isinstance(expected, str) and str(error).startswith(expected), f"arguments {line}: {error}")
            continue
        if isinstance(expected, str):
            check(False, f"arguments {line}: accepted, expected {expected}")
            continue
        got = {}
        for key in expected:
            value = len(args.openings_list) if key == "openings" else getattr(args, key)
            got[key] = tuple(round(v, 3) for v in value) if key == "sprt_test" and value else value
        check(got == expected, f"arguments {line}: {got}")
    for wins, draws, losses, expected in STATISTICS_CASES:
        got = statistics_lines(wins, draws, losses)
        check(got == expected, f"statistics +{wins} ={draws} -{losses}: {got}")
    for wins, draws, losses, bounds, expected, expected_llr in SPRT_CASES:
        sprt = parse_sprt(bounds, 0.05, 0.05)
        llr, decision = sprt_decision(sprt, wins, draws, losses)
        ok = (decision or "").startswith(expected or "") and (decision is None) == (expected is None) and \
            (expected_llr is None or abs(llr - expected_llr) < 1e-9)
        check(ok, f"SPRT {bounds} +{wins} ={draws} -{losses}: LLR {llr:+.2f}, {decision}")
    check(progress_line(10, 200, 5, 2, 3) == "uci-match: 10/200  +5 =2 -3" and
          progress_line(3, 40, 3, 0, 0, parse_sprt("0,50", 0.05, 0.05)) ==
          "uci-match: 3/40  +3 =0 -0  LLR +0.00 [-2.94, 2.94]", "progress lines")
    sprt = parse_sprt("0,50", 0.05, 0.05)
    for wins, draws, losses, decided, expected in SPRT_REPORT_CASES:
        got = sprt_report_line(sprt, 0.05, 0.05, wins, draws, losses, decided)
        check(got == expected, f"SPRT report: {got}")
    order = InOrder()
    got = [order.add(3, "c"), order.add(1, "a"), order.add(2, "b"), order.add(5, "e"), order.rest()]
    check(got == [[], [(1, "a")], [(2, "b"), (3, "c")], [], [(5, "e")]], f"results in game order: {got}")
    check(shown_names(["X", "Y"], [["a=1"], []]) == ["X", "Y"] and
          shown_names(["T", "T"], [["Search=Strong"], []]) == ["T (Search=Strong)", "T (defaults)"] and
          shown_names(["T", "T"], [[], []]) == ["T #1", "T #2"], "engines with one name told apart")
    print(f"{total - failures} passed, {failures} failed")
    return 0 if failures == 0 else 1


# ---------------------------------------------------------------------------
# Engines

class EngineDied(Exception):
    pass


class EngineSilent(Exception):
    pass


def parse_option(text):
    """The setoption command of NAME=VALUE, or of NAME alone (a button)."""
    name, sep, value = text.partition("=")
    name = " ".join(name.split())
    if not name:
        raise ValueError(f"option without a name: '{text}'")
    return f"setoption name {name}" + (f" value {value.strip()}".rstrip() if sep else "")


# Set when the match is being given up: no engine is started any more.
ABORTING = threading.Event()


class Engine:
    """One UCI engine on pipes; a thread stamps each line as it arrives."""

    def __init__(self, label, command, cwd, options, log):
        self.label = label
        self.argv = shlex.split(command)
        # A path to the program is meant from here, not from the engine's folder.
        if self.argv and "/" in self.argv[0]:
            self.argv[0] = os.path.abspath(self.argv[0])
        self.cwd = cwd
        self.options = options
        self.setoptions = [parse_option(o) for o in options]
        self.log = log
        self.id_name = None     # from "id name"
        self.shown = None       # the name in games and report, when two engines share one
        self.proc = None
        self.starts = 0
        self.start_lines = []   # lines before the first "id"/"option"/"uciok" at the last start
        self.notes = []         # info strings and lines that are no UCI, with the game
        self.pvs = []           # the "pv" moves of the info lines since the last "go"
        self.score = None       # the last score since the last "go", centipawns from the mover's side
        self.bad_pvs = []       # (game, ply, reason, line): lines naming a move not legal there
        self.game = 0

    @property
    def name(self):
        return self.shown or self.id_name or self.label

    def start(self):
        if ABORTING.is_set():
            raise EngineDied(f"{self.label} not started: the match is being stopped")
        self.starts += 1
        stderr = open(os.path.join(self.log.folder, f"{self.label}.stderr"), "a")
        self.proc = subprocess.Popen(self.argv, cwd=self.cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=stderr, text=True, bufsize=1, errors="replace")
        stderr.close()
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.proc, self.lines), daemon=True).start()
        self.send("uci")
        self.start_lines = []
        handshake = False

        def uciok(line):
            nonlocal handshake
            word = line.split()[0] if line.split() else ""
            if word == "id" and line.startswith("id name "):
                self.id_name = line[8:].strip()
            if word in ("id", "option", "uciok"):
                handshake = True
            elif not handshake:
                self.start_lines.append(line)
            return line == "uciok"

        self.wait(uciok, 10.0, quiet=True)
        for command in self.setoptions:
            self.send(command)
        self.ready()

    @staticmethod
    def _read(proc, lines):
        for line in proc.stdout:
            lines.put((time.monotonic(), line.rstrip("\r\n")))
        lines.put((time.monotonic(), None))

    def send(self, text):
        # Stamped before the write: the reading thread may stamp the answer
        # before this thread runs again.
        stamp = time.monotonic()
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            raise EngineDied(f"{self.label} cannot be written to")
        self.log.line(stamp, f"{self.label} <", text)
        return stamp

    def wait(self, done, timeout, quiet=False):
        """Reads lines until done(line) holds; returns (stamp, line)."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            try:
                stamp, line = self.lines.get(timeout=max(0.0, remaining))
            except queue.Empty:
                raise EngineSilent(f"{self.label} silent for {timeout:.1f}s")
            if line is None:
                raise EngineDied(f"{self.label}'s output closed (exit status {self.proc.poll()})")
            self.log.line(stamp, f"{self.label} >", line)
            if not quiet:
                word = line.split()[0] if line.split() else ""
                if line.startswith("info string"):
                    self.notes.append((self.game, line))
                elif word not in ("info", "bestmove", "readyok", "id", "option", "uciok"):
                    self.notes.append((self.game, f"(no UCI) {line}"))
                elif word == "info" and " pv " in line:
                    self.pvs.append(line)
                if word == "info" and " score " in line:
                    score = info_score(line)
                    if score is not None:
                        self.score = score
            if done(line):
                return stamp, line

    def ready(self, timeout=10.0):
        self.send("isready")
        self.wait(lambda l: l == "readyok", timeout)

    def stop_process(self, grace=2.0):
        """Ends the engine: "quit", then a kill if it does not exit; returns its exit status."""
        if self.proc is None:
            return None
        try:
            self.send("quit")
        except EngineDied:
            pass
        try:
            status = self.proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            status = "killed after quit"
        self.proc = None
        return status

    def kill(self):
        if self.proc is not None:
            self.proc.kill()
            self.proc.wait()
            self.proc = None


class Log:
    def __init__(self, folder):
        self.folder = folder
        self.file = open(os.path.join(folder, "match.log"), "w")
        self.t0 = time.monotonic()

    def line(self, stamp, who, text):
        self.file.write(f"{stamp - self.t0:10.3f} {who} {text}\n")

    def note(self, text):
        self.file.write(f"{time.monotonic() - self.t0:10.3f} ## {text}\n")
        self.file.flush()


# ---------------------------------------------------------------------------
# The match

# Balanced openings from the initial position, each played with both colours.
OPENINGS = [
    ("Ruy Lopez", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"),
    ("Sicilian, open", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6"),
    ("Queen's Gambit Declined", "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6"),
    ("King's Indian", "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7"),
    ("French", "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6"),
    ("Caro-Kann, advance", "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5"),
    ("English", "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6"),
    ("Queen's Indian", "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6"),
    ("Italian", "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5"),
    ("Slav", "d2d4 d7d5 c2c4 c7c6 g1f3 g8f6"),
]


def builtin_openings():
    """The table above as (name, start FEN, UCI moves)."""
    return [(name, START_FEN, moves.split()) for name, moves in OPENINGS]


def bare_san(text):
    """A SAN move without check marks and annotations, castling with letters."""
    return text.rstrip("+#!?").replace("0-0-0", "O-O-O").replace("0-0", "O-O")


def parse_openings(text):
    """The games of a PGN text as openings (name, start FEN, UCI moves); the
    moves may be in coordinate notation or SAN.  ValueError names the first
    game that is not legal chess."""
    openings = []
    for index, record in enumerate(engine_match.pgn_summary.parse_pgn(text), 1):
        tags = record["tags"]
        name = tags.get("Event", "").strip()
        if name in ("", "?"):
            name = f"opening {index}"
        fen = tags.get("FEN", START_FEN)
        try:
            game = Game(fen)
        except ValueError as error:
            raise ValueError(f"game {index} ({name}): {error}")
        for token in record["moves"]:
            legal = game.board.legal_uci()
            uci = token if token in legal else None
            if uci is None:
                # SAN, and in the form this tool writes (check signs and
                # 0-0 aside): "Ng1f3" for "Nf3" or "e8Q" for "e8=Q" is refused.
                moves = list(legal.values())
                try:
                    move = game.board.parse_san(token, moves)
                    if bare_san(game.board.san(move, moves)) == bare_san(token):
                        uci = move.uci()
                except SanError:
                    pass
            if uci is None or not game.play(uci):
                raise ValueError(f"game {index} ({name}): move {token} is not legal after "
                                 f"{' '.join(game.moves) or 'the start'}")
        openings.append((name, fen, game.moves))
    if not openings:
        raise ValueError("no games")
    return openings


def read_openings(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return parse_openings(f.read())
    except OSError as error:
        raise ValueError(f"openings file not readable: {error}")
    except ValueError as error:
        raise ValueError(f"openings file {path}: {error}")


class Stats:
    def __init__(self):
        self.moves = 0
        self.thinks = []            # seconds from "go" to "bestmove"
        self.lowest_left = None     # (seconds left after a move, game, ply); under --movetime: it less the think
        self.longest = None         # (seconds, clock it had, game, ply)
        self.over = 0               # under --movetime: moves that took longer than it
        self.faults = []            # (game, kind, detail)

    def add(self, other):
        """Takes in the figures of another slot's games."""
        self.moves += other.moves
        self.thinks += other.thinks
        self.over += other.over
        self.faults = sorted(self.faults + other.faults, key=lambda f: f[0])
        if other.lowest_left and (self.lowest_left is None or other.lowest_left[0] < self.lowest_left[0]):
            self.lowest_left = other.lowest_left
        if other.longest and (self.longest is None or other.longest[0] > self.longest[0]):
            self.longest = other.longest


def play_game(number, game, engines, white_index, args, log, stats):
    """Plays the game on from its opening; returns (result, reason)."""
    clocks = [args.time, args.time]  # White's and Black's, in seconds
    scores = []                      # each played ply's mover's score, for adjudication
    opening_plies = len(game.moves)  # the moves of a control count from the end of the opening
    for e in engines:
        e.game = number
        e.send("ucinewgame")
        e.ready()
    while True:
        end = game.outcome()
        if end:
            return end
        if len(game.moves) >= args.max_plies:
            return "1/2-1/2", f"adjudicated after {args.max_plies} plies"
        mover = 0 if game.board.white_to_move else 1
        engine = engines[white_index if mover == 0 else 1 - white_index]
        st = stats[engine.label]
        loses = "0-1" if mover == 0 else "1-0"
        inc_ms = round(args.inc * 1000)
        engine.send(game.position_command())
        engine.pvs = []
        engine.score = None
        if args.movetime:
            go = engine.send(f"go movetime {args.movetime}")
            clock, budget = args.movetime / 1000, "movetime"
        else:
            to_go = ""
            if args.moves:
                played = (len(game.moves) - opening_plies) // 2
                to_go = f" movestogo {args.moves - played % args.moves}"
            go = engine.send(f"go wtime {max(1, round(clocks[0] * 1000))} btime {max(1, round(clocks[1] * 1000))} "
                             f"winc {inc_ms} binc {inc_ms}{to_go}")
            clock, budget = clocks[mover], "clock"
        try:
            stamp, answer = engine.wait(lambda l: l.startswith("bestmove"), clock + args.hang_grace)
        except EngineSilent:
            if ABORTING.is_set():
                raise
            st.faults.append((number, "hang", f"no bestmove {clock + args.hang_grace:.1f}s after go "
                                              f"({budget} {clock:.2f}s) at ply {len(game.moves)}"))
            log.note(f"{engine.label} hangs; stop, then restart")
            try:
                engine.send("stop")
                engine.wait(lambda l: l.startswith("bestmove"), 2.0)
                engine.ready(2.0)
            except (EngineSilent, EngineDied):
                engine.kill()
                engine.start()
            return loses, f"{engine.name} hangs"
        except EngineDied as error:
            if ABORTING.is_set():  # killed here: the game is given up, nobody's fault
                raise
            st.faults.append((number, "crash", f"{error} at ply {len(game.moves)}"))
            engine.kill()
            engine.start()
            return loses, f"{engine.name} crashed"
        elapsed = stamp - go
        st.moves += 1
        st.thinks.append(elapsed)
        if st.longest is None or elapsed > st.longest[0]:
            st.longest = (elapsed, clock, number, len(game.moves))
        left = clock - elapsed
        if st.lowest_left is None or left < st.lowest_left[0]:
            st.lowest_left = (left, number, len(game.moves))
        if args.movetime:
            st.over += left < 0
            if elapsed * 1000 > args.movetime + args.late_ms:
                st.faults.append((number, "time loss", f"{elapsed * 1000:.1f} ms for go movetime {args.movetime} "
                                                       f"(allowed {args.movetime + args.late_ms} ms) "
                                                       f"at ply {len(game.moves)}"))
                return loses, f"{engine.name} lost on time"
        else:
            if left < 0:
                st.faults.append((number, "time loss", f"{elapsed:.3f}s on a clock of {clock:.3f}s "
                                                       f"at ply {len(game.moves)}"))
                return loses, f"{engine.name} lost on time"
            clocks[mover] = left + args.inc
            if args.moves:
                played = (len(game.moves) - opening_plies) // 2 + 1
                if played % args.moves == 0:
                    clocks[mover] += args.time  # the next control's time
        words = answer.split()
        move = words[1] if len(words) > 1 else ""
        # The lines shown to the GUI: each pv, and the move to ponder on after
        # the best one, must be legal moves in turn.
        for text, bad in illegal_pvs(game.board, engine.pvs):
            engine.bad_pvs.append((number, len(game.moves), f"pv move {bad} is not legal", text))
        if len(words) >= 4 and words[2] == "ponder":
            bad = first_illegal(game.board, [move, words[3]])
            if bad:
                engine.bad_pvs.append((number, len(game.moves), f"{bad} is not legal", answer))
        if not game.play(move):
            st.faults.append((number, "illegal move", f"\"{answer}\" after {game.position_command()}"))
            return loses, f"{engine.name} played an illegal move {move}"
        scores.append(engine.score)
        if not game.outcome():
            verdict = adjudicate(scores, len(game.moves), args)
            if verdict:
                return verdict


def info_score(line):
    """The score of an info line in centipawns from the mover's side; a mate counts as
    +/-100000. None when the line has no readable score or gives only a bound."""
    words = line.split()
    try:
        at = words.index("score")
        kind, value = words[at + 1], int(words[at + 2])
    except (ValueError, IndexError):
        return None
    if any(w in ("lowerbound", "upperbound") for w in words[at + 3:at + 4]):
        return None
    if kind == "cp":
        return value
    if kind == "mate":
        return 100000 if value > 0 else -100000
    return None


def adjudicate(scores, plies, args):
    """The result by the engines' own scores (each ply's mover's score, None when it gave
    none), or None: a win when both sides' last --resign moves agree that one side is
    ahead by --resign-score or more; a draw when, from ply --draw-after on, both sides'
    last --draw-moves scores lie within --draw-score of zero."""
    if args.resign_moves and len(scores) >= 2 * args.resign_moves:
        recent = scores[-2 * args.resign_moves:]
        if all(s is not None for s in recent):
            # From White's side: the ply's mover is White when its index is even.
            first = len(scores) - 2 * args.resign_moves
            white = [s if (first + k) % 2 == 0 else -s for k, s in enumerate(recent)]
            if all(w >= args.resign_score for w in white):
                return "1-0", "adjudicated: both engines see White winning"
            if all(w <= -args.resign_score for w in white):
                return "0-1", "adjudicated: both engines see Black winning"
    if args.draw_moves and plies >= args.draw_after and len(scores) >= 2 * args.draw_moves:
        recent = scores[-2 * args.draw_moves:]
        if all(s is not None and abs(s) <= args.draw_score for s in recent):
            return "1/2-1/2", "adjudicated: both engines see a draw"
    return None


def first_illegal(board, moves):
    """The first of the moves that is not legal when they are played in turn, or None."""
    b = board.copy()
    for text in moves:
        move = b.legal_move(text)
        if move is None:
            return text
        b.make(move)
    return None


def illegal_pvs(board, lines):
    """(line, first illegal move) of the "info ... pv" lines whose moves are not legal in turn.
    The same moves are checked once, and a beginning that lines share is played once."""
    first_line = {}
    for text in lines:
        first_line.setdefault(tuple(text.split(" pv ", 1)[1].split()), text)
    played = {(): board}
    bad = []
    for moves, text in first_line.items():
        known = len(moves)
        while moves[:known] not in played:
            known -= 1
        b = played[moves[:known]]
        for i in range(known, len(moves)):
            move = b.legal_move(moves[i])
            if move is None:
                bad.append((text, moves[i]))
                break
            b = b.copy()
            b.make(move)
            played[moves[:i + 1]] = b
    return bad


def write_pgn(out, number, game_record, args):
    white, black, result, reason, opening, fen, sans = game_record
    control = f"{args.movetime / 1000:g}/move" if args.movetime else f"{args.time:g}+{args.inc:g}"
    setup = "" if fen == START_FEN else f'[SetUp "1"]\n[FEN "{fen}"]\n'
    out.write(f'[Event "uci-match"]\n[Site "local"]\n[Round "{number}"]\n[White "{white}"]\n[Black "{black}"]\n'
              f'[Result "{result}"]\n{setup}[TimeControl "{control}"]\n[Opening "{opening}"]\n'
              f'[Termination "{reason}"]\n\n')
    start = Position(fen)
    black_first = not start.white_to_move
    words = []
    for i, san in enumerate(sans):
        ply = i + black_first  # plies from White's move of the first move number
        move_number = start.fullmove + ply // 2
        if ply % 2 == 0:
            words.append(f"{move_number}. {san}")
        else:
            words.append(f"{move_number}... {san}" if i == 0 else san)
    words.append(f"{{{reason}}} {result}")
    line = ""
    for w in words:
        if len(line) + len(w) + 1 > 79:
            out.write(line.rstrip() + "\n")
            line = ""
        line += w + " "
    out.write(line.rstrip() + "\n\n")
    out.flush()


# ---------------------------------------------------------------------------
# Statistics and scheduling

def parse_sprt(text, alpha, beta):
    """(elo0, elo1, lower LLR bound, upper LLR bound) of --sprt ELO0,ELO1."""
    m = re.fullmatch(r"\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*", text)
    if not m or float(m.group(1)) >= float(m.group(2)):
        raise ValueError("--sprt takes ELO0,ELO1 with ELO0 < ELO1")
    if not (0 < alpha < 0.5 and 0 < beta < 0.5):
        raise ValueError("--alpha and --beta must lie between 0 and 0.5")
    return float(m.group(1)), float(m.group(2)), math.log(beta / (1 - alpha)), math.log((1 - beta) / alpha)


def sprt_decision(sprt, wins, draws, losses):
    """(LLR, the accepted hypothesis as text or None while undecided)."""
    llr = engine_match.sprt_llr(wins, draws, losses, sprt[0], sprt[1])
    if llr >= sprt[3]:
        return llr, f"H1 accepted (Elo >= {sprt[1]:g} rather than <= {sprt[0]:g})"
    if llr <= sprt[2]:
        return llr, f"H0 accepted (Elo <= {sprt[0]:g} rather than >= {sprt[1]:g})"
    return llr, None


def sprt_report_line(sprt, alpha, beta, wins, draws, losses, decided=None):
    """The SPRT's bounds, its decision (text, games, LLR then) and the LLR over all games."""
    llr, _ = sprt_decision(sprt, wins, draws, losses)
    total = wins + draws + losses
    line = (f"SPRT elo0 {sprt[0]:g} elo1 {sprt[1]:g} alpha {alpha:g} beta {beta:g}: "
            + (f"{decided[0]} after {decided[1]} games (LLR {decided[2]:+.2f}); " if decided else "no decision; ")
            + f"LLR {llr:+.2f} in [{sprt[2]:.2f}, {sprt[3]:.2f}] over all {total} games")
    if wins + losses and [wins, draws, losses].count(0) == 2:
        line += " (every game ended alike: without any spread of results the LLR stays 0)"
    return line


def progress_line(done, total, wins, draws, losses, sprt=None):
    line = f"uci-match: {done}/{total}  +{wins} ={draws} -{losses}"
    if sprt:
        llr, _ = sprt_decision(sprt, wins, draws, losses)
        line += f"  LLR {llr:+.2f} [{sprt[2]:.2f}, {sprt[3]:.2f}]"
    return line


def statistics_lines(wins, draws, losses):
    """Score, Elo of engine1 - engine2 with its 95 % interval and the likelihood of superiority."""
    st = engine_match.statistics(wins, draws, losses)
    if st is None:
        return []
    width = (st["high"] - st["low"]) / 2
    return [f"Score {100 * st['score']:.1f} %, Elo engine1 - engine2: {st['elo']:+.1f}  "
            f"(95 % interval {st['low']:+.1f} .. {st['high']:+.1f}"
            + (f", +-{width:.1f})" if math.isfinite(width) else ")"),
            f"Likelihood of superiority of engine1: {100 * st['los']:.1f} %"]


def shown_names(names, options):
    """Names that tell the engines apart: two equal ones get their options, or #1 and #2."""
    if names[0] != names[1]:
        return list(names)
    if options[0] != options[1]:
        return [f"{n} ({', '.join(o) or 'defaults'})" for n, o in zip(names, options)]
    return [f"{n} #{i + 1}" for i, n in enumerate(names)]


class InOrder:
    """Hands back results in game order, whatever order the games end in."""

    def __init__(self, first=1):
        self.next = first
        self.waiting = {}

    def add(self, number, item):
        """The (number, item) pairs that are due now, in order."""
        self.waiting[number] = item
        due = []
        while self.next in self.waiting:
            due.append((self.next, self.waiting.pop(self.next)))
            self.next += 1
        return due

    def rest(self):
        """What is left behind a game that never came, in order."""
        due = sorted(self.waiting.items())
        self.waiting = {}
        return due


class Slot:
    """Plays one game at a time with its own pair of engines, in its own folder."""

    def __init__(self, index, folder, args):
        self.index = index
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.log = Log(folder)
        self.engines = []
        for label, command, cwd, options in (("engine1", args.engine1, args.cwd1, args.option1),
                                             ("engine2", args.engine2, args.cwd2, args.option2)):
            own = os.path.join(folder, label)
            if cwd is None:
                cwd = own
                os.makedirs(cwd, exist_ok=True)
            elif args.concurrency > 1:
                # Every slot gets its own copy of the given working folder's files.
                os.makedirs(own, exist_ok=True)
                for entry in os.scandir(cwd):
                    if entry.is_file():
                        shutil.copy2(entry.path, own)
                cwd = own
            self.engines.append(Engine(label, command, cwd, options, self.log))
        self.stats = {e.label: Stats() for e in self.engines}


def run_game(slot, number, opening, args):
    """Plays game `number` from the opening in the slot; returns what the report needs of it."""
    began = time.monotonic()
    name, fen, moves = opening
    engines = slot.engines
    first = engines[0]
    white_index = 0 if number % 2 == 1 else 1
    game = Game(fen)
    for m in moves:
        game.play(m)
    slot.log.note(f"game {number} starts: {name}, {engines[white_index].label} has White")
    try:
        result, reason = play_game(number, game, engines, white_index, args, slot.log, slot.stats)
    except (EngineDied, EngineSilent) as error:
        if ABORTING.is_set():
            raise
        # Between moves (ucinewgame / isready): charge the engine that failed.
        culprit = next((e for e in engines if e.label in str(error)), first)
        kind = "crash" if isinstance(error, EngineDied) else "hang"
        slot.stats[culprit.label].faults.append((number, kind, f"{error} outside a move"))
        culprit.kill()
        culprit.start()
        culprit_white = (culprit is engines[white_index])
        result, reason = ("0-1" if culprit_white else "1-0"), f"{culprit.name}: {error}"
    ours_white = white_index == 0
    if result == "1/2-1/2":
        outcome = "D"
    else:
        outcome = "W" if (result == "1-0") == ours_white else "L"
    slot.log.note(f"game {number} over: {result} {reason}")
    return {"number": number, "white": engines[white_index].name, "black": engines[1 - white_index].name,
            "result": result, "reason": reason, "opening": name, "fen": fen, "sans": game.sans,
            "outcome": outcome, "ours_white": ours_white, "seconds": time.monotonic() - began}


def worker(slot, inbox, openings, args, results):
    """Plays the games handed to the slot in its inbox until it gets None; each game ends
    as (slot, number, record, error) in results."""
    while True:
        number = inbox.get()
        if number is None:
            return
        opening = openings[((number - 1) // 2 + args.first_opening - 1) % len(openings)]
        try:
            results.put((slot, number, run_game(slot, number, opening, args), None))
        except Exception as error:  # an engine that cannot be restarted, or a bug here: the slot stops
            results.put((slot, number, None, f"slot {slot.index}, game {number}: {type(error).__name__}: {error}"))
            return


def build_parser():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine1", nargs="?")
    parser.add_argument("engine2", nargs="?")
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--time", type=float, default=10.0, help="seconds on each clock at the start")
    parser.add_argument("--inc", type=float, default=0.1, help="seconds added after each move")
    parser.add_argument("--moves", type=int, default=0, metavar="N",
                        help="a control of N moves: --time is added to a clock after every N moves of its side "
                             "(and go says movestogo); 0 (default) for one period for the game")
    parser.add_argument("--movetime", type=int, metavar="MS", help="'go movetime MS' for every move, no clock")
    parser.add_argument("--late-ms", type=int, default=1000,
                        help="under --movetime: milliseconds past it before a move loses on time")
    parser.add_argument("--openings", metavar="FILE", help="a PGN file of openings (default: the ten built in)")
    parser.add_argument("--concurrency", type=int, default=1, help="games played at once")
    parser.add_argument("--sprt", metavar="ELO0,ELO1", help="stop starting games once the SPRT decides")
    parser.add_argument("--alpha", type=float, default=0.05)
    parser.add_argument("--beta", type=float, default=0.05)
    parser.add_argument("--option1", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--option2", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--cwd1", help="ENGINE1's working folder (default: a new one in --out)")
    parser.add_argument("--cwd2", help="ENGINE2's working folder (default: a new one in --out)")
    parser.add_argument("--out", help="results folder (default: a new /tmp/uci-match.XXXXXX)")
    parser.add_argument("--max-plies", type=int, default=400, help="a draw after this many plies")
    parser.add_argument("--first-opening", type=int, default=1, metavar="N",
                        help="start at the Nth opening of the list (to go on from an earlier match)")
    parser.add_argument("--resign", metavar="CP,MOVES",
                        help="adjudicate a win when both engines' last MOVES scores agree on CP or more")
    parser.add_argument("--draw", metavar="PLY,CP,MOVES",
                        help="adjudicate a draw from PLY on when both engines' last MOVES scores are within CP")
    parser.add_argument("--hang-grace", type=float, default=5.0,
                        help="seconds past the clock before a silent engine counts as hung")
    parser.add_argument("--self-test", action="store_true")
    return parser


def read_arguments(parser, argv):
    """The command line with its values checked (ValueError says what is wrong); adds
    args.openings_list and args.sprt_test."""
    args = parser.parse_args(argv)
    if args.self_test:
        return args
    if not args.engine1 or not args.engine2:
        raise ValueError("two engine commands are needed")
    if args.movetime is not None and args.movetime <= 0:
        raise ValueError("--movetime must be a positive number of milliseconds")
    if args.moves < 0:
        raise ValueError("--moves must not be negative")
    if args.late_ms < 0:
        raise ValueError("--late-ms must not be negative")
    if args.concurrency < 1:
        raise ValueError("--concurrency must be at least 1")
    for option in args.option1 + args.option2:
        parse_option(option)
    for cwd in (args.cwd1, args.cwd2):
        if cwd is not None and not os.path.isdir(cwd):
            raise ValueError(f"no folder {cwd}")
    if args.first_opening < 1:
        raise ValueError("--first-opening counts from 1")
    args.resign_score, args.resign_moves = 0, 0
    args.draw_after, args.draw_score, args.draw_moves = 0, 0, 0
    try:
        if args.resign:
            args.resign_score, args.resign_moves = (int(v) for v in args.resign.split(","))
        if args.draw:
            args.draw_after, args.draw_score, args.draw_moves = (int(v) for v in args.draw.split(","))
    except ValueError:
        raise ValueError("--resign takes CP,MOVES and --draw takes PLY,CP,MOVES, whole numbers")
    if args.resign and (args.resign_score <= 0 or args.resign_moves <= 0):
        raise ValueError("--resign needs a positive score and number of moves")
    if args.draw and (args.draw_after < 0 or args.draw_score < 0 or args.draw_moves <= 0):
        raise ValueError("--draw needs PLY >= 0, CP >= 0 and MOVES > 0")
    args.sprt_test = parse_sprt(args.sprt, args.alpha, args.beta) if args.sprt else None
    args.openings_list = read_openings(args.openings) if args.openings else builtin_openings()
    return args


def main():
    parser = build_parser()
    try:
        args = read_arguments(parser, sys.argv[1:])
    except ValueError as error:
        parser.error(str(error))
    if args.self_test:
        return self_test()

    out = args.out or tempfile.mkdtemp(prefix="uci-match.")
    os.makedirs(out, exist_ok=True)
    concurrency = max(1, min(args.concurrency, args.games))
    if concurrency == 1:
        slots = [Slot(1, out, args)]
    else:
        slots = [Slot(k, os.path.join(out, f"slot-{k}"), args) for k in range(1, concurrency + 1)]
    all_engines = [e for slot in slots for e in slot.engines]
    try:
        for e in all_engines:
            e.start()
    except (EngineDied, EngineSilent, OSError) as error:
        print(f"uci-match: an engine did not start: {error}", file=sys.stderr)
        for e in all_engines:
            e.kill()
        return 2
    first, second = slots[0].engines
    names = shown_names([first.name, second.name], [args.option1, args.option2])
    if names != [first.name, second.name]:
        for slot in slots:
            for e, name in zip(slot.engines, names):
                e.shown = name

    score = {"W": 0, "D": 0, "L": 0}
    report = []
    sprt = args.sprt_test
    openings = args.openings_list

    def say(text):
        print(text, flush=True)
        report.append(text)

    control = f"movetime {args.movetime} ms" if args.movetime else f"{args.time:g}s + {args.inc:g}s"
    if args.moves and not args.movetime:
        control = f"{args.moves} moves in {args.time:g}s" + (f" + {args.inc:g}s" if args.inc else "")
    say(f"uci-match: {first.name} vs {second.name}, {args.games} games at {control}, results in {out}")
    if args.openings or concurrency > 1 or sprt:
        say(f"  openings: {args.openings or 'built-in table'} ({len(openings)}); {concurrency} game(s) at a time"
            + (f"; SPRT elo0 {sprt[0]:g} elo1 {sprt[1]:g} alpha {args.alpha:g} beta {args.beta:g}" if sprt else ""))
    for e in slots[0].engines:
        say(f"  {e.label} {e.name}: {len(e.start_lines)} line(s) before the UCI handshake, options "
            f"{', '.join(e.options) or 'none'}")
    pgn = open(os.path.join(out, "games.pgn"), "w")

    # Games are handed out here, one to a free slot: a slot gets its next game only after
    # its last result has been taken in, so nothing starts once the SPRT has decided.
    stop = threading.Event()
    counter = iter(range(1, args.games + 1))
    results = queue.Queue()
    inboxes = {slot: queue.Queue() for slot in slots}
    busy = set()

    def hand_out(slot):
        number = None if stop.is_set() else next(counter, None)
        inboxes[slot].put(number)
        if number is None:
            busy.discard(slot)
        else:
            busy.add(slot)

    began = time.monotonic()
    threads = [threading.Thread(target=worker, args=(slot, inboxes[slot], openings, args, results), daemon=True)
               for slot in slots]
    for t in threads:
        t.start()
    for slot in slots:
        hand_out(slot)
    order = InOrder()
    decided = None      # (decision, games, LLR then)
    errors = []
    game_seconds = []
    interrupted = False

    def collect(record):
        nonlocal decided
        score[record["outcome"]] += 1
        game_seconds.append(record["seconds"])
        say(f"  game {record['number']:2}: {first.name} {'White' if record['ours_white'] else 'Black'} "
            f"{record['result']:7} {record['outcome']} {record['reason']} ({record['opening']})")
        write_pgn(pgn, record["number"], (record["white"], record["black"], record["result"], record["reason"],
                                          record["opening"], record["fen"], record["sans"]), args)
        done = sum(score.values())
        print(progress_line(done, args.games, score["W"], score["D"], score["L"], sprt), flush=True)
        if sprt and decided is None:
            llr, decision = sprt_decision(sprt, score["W"], score["D"], score["L"])
            if decision:
                decided = (decision, done, llr)
                stop.set()
                say(f"uci-match: SPRT {decision} after {done} games (LLR {llr:+.2f}); "
                    f"no new games, the running ones are finished")

    try:
        while busy:
            try:
                slot, number, record, error = results.get(timeout=0.5)
            except queue.Empty:
                continue
            if error:
                errors.append(error)
                stop.set()
                busy.discard(slot)  # its worker has ended
                say(f"uci-match: {error}; no new games")
            for _, due in order.add(number, record):
                if due:
                    collect(due)
            if not error:
                hand_out(slot)
    except KeyboardInterrupt:
        interrupted = True
        stop.set()
        ABORTING.set()
        for e in all_engines:
            e.kill()
        for inbox in inboxes.values():
            inbox.put(None)
        for t in threads:
            t.join(timeout=5)
        say("uci-match: interrupted")
        while not results.empty():
            _, number, record, error = results.get()
            order.add(number, record)
    for _, due in order.rest():
        if due:
            collect(due)
    wall = time.monotonic() - began

    statuses = {e: e.stop_process() for e in all_engines}
    total = score["W"] + score["D"] + score["L"]
    say(f"Score for {first.name}: +{score['W']} ={score['D']} -{score['L']}  => "
        f"{score['W'] + score['D'] / 2:g}/{total}")
    for line in statistics_lines(score["W"], score["D"], score["L"]):
        say(line)
    if sprt:
        say(sprt_report_line(sprt, args.alpha, args.beta, score["W"], score["D"], score["L"], decided))
    if total:
        say(f"Time: {wall:.0f}s for {total} game{'s' if total > 1 else ''}, {concurrency} at a time: "
            f"{wall / total:.1f}s a game "
            f"({statistics.mean(game_seconds):.1f}s each on average)")
    for i in range(2):
        side = [slot.engines[i] for slot in slots]
        e = side[0]
        st = Stats()
        for slot in slots:
            st.add(slot.stats[e.label])
        status = ", ".join(str(statuses[x]) for x in side)
        say(f"{e.name} ({e.label}): {st.moves} moves, started {sum(x.starts for x in side)} time(s), "
            f"exit status after quit: {status}")
        if st.thinks and args.movetime:
            say(f"  go -> bestmove: mean {statistics.mean(st.thinks) * 1000:.0f} ms, median "
                f"{statistics.median(st.thinks) * 1000:.0f} ms, longest {st.longest[0] * 1000:.0f} ms "
                f"(game {st.longest[2]}, ply {st.longest[3]})")
            say(f"  moves past the movetime of {args.movetime} ms: {st.over}"
                + (f", by {-st.lowest_left[0] * 1000:.1f} ms at most (game {st.lowest_left[1]}, "
                   f"ply {st.lowest_left[2]})" if st.over else ""))
        elif st.thinks:
            say(f"  go -> bestmove: mean {statistics.mean(st.thinks) * 1000:.0f} ms, median "
                f"{statistics.median(st.thinks) * 1000:.0f} ms, longest {st.longest[0] * 1000:.0f} ms "
                f"(clock {st.longest[1]:.2f}s, game {st.longest[2]}, ply {st.longest[3]})")
            say(f"  lowest clock left after a move: {st.lowest_left[0]:.3f}s "
                f"(game {st.lowest_left[1]}, ply {st.lowest_left[2]})")
        say(f"  illegal moves / crashes / hangs / time losses: {len(st.faults) or 'none'}")
        bad_pvs = sorted((b for x in side for b in x.bad_pvs), key=lambda b: b[:2])
        if bad_pvs:
            say(f"  {len(bad_pvs)} info pv / ponder line(s) with an illegal move, first ones:")
            for number, ply, reason, text in bad_pvs[:5]:
                say(f"    game {number}, ply {ply}: {reason}: {text}")
        else:
            say("  info pv lines and ponder moves: all legal")
        for number, kind, detail in st.faults:
            say(f"    game {number}: {kind}: {detail}")
        notes = sorted((n for x in side for n in x.notes), key=lambda n: n[0])
        if notes:
            distinct = {}
            for number, text in notes:
                distinct.setdefault(text, []).append(number)
            say(f"  {len(notes)} info string / non-UCI line(s) during games, {len(distinct)} different:")
            for text, games in list(distinct.items())[:8]:
                say(f"    {len(games)}x (first in game {games[0]}): {text}")
    for error in errors:
        say(f"Stopped: {error}")
    with open(os.path.join(out, "report.txt"), "w") as f:
        f.write("\n".join(report) + "\n")
    print(f"uci-match: files in {out}")
    if errors or interrupted:
        return 2
    first_faults = any(slot.stats["engine1"].faults for slot in slots)
    return 1 if first_faults or any(status_bad(statuses[slot.engines[0]]) for slot in slots) else 0


def status_bad(status):
    return status not in (0, None)


if __name__ == "__main__":
    sys.exit(main())
