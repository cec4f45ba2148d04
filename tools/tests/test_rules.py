#!/usr/bin/env python3
"""The rules module against known figures: perft counts, game ends,
refused moves, one move's legality against the whole list, SAN of a game,
and the check of the lines an engine shows."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tarvolen_tools.rules import (PERFT_CASES, START_FEN, Game, Position, first_illegal,  # noqa: E402
                                  illegal_pvs, perft)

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


class Rules(unittest.TestCase):
    def test_perft(self):
        for fen, depth, expected in PERFT_CASES:
            with self.subTest(fen=fen):
                self.assertEqual(perft(Position(fen), depth), expected)

    def test_one_move_legality_agrees_with_the_list(self):
        for fen, _, _ in PERFT_CASES:
            board = Position(fen)
            legal = board.legal_uci()
            texts = [m.uci() for m in board.pseudo_moves()] + ["e2e5", "a1a1", "", "e7e8"]
            with self.subTest(fen=fen):
                self.assertEqual([t for t in texts if board.legal_move(t) != legal.get(t)], [])

    def test_game_ends(self):
        for fen, moves, expected in END_CASES:
            game = Game(fen)
            with self.subTest(moves=moves, fen=fen):
                self.assertTrue(all(game.play(m) for m in moves.split()))
                self.assertEqual(game.outcome(), expected)

    def test_refused_moves(self):
        for fen, move in ILLEGAL_CASES:
            game = Game(fen)
            with self.subTest(move=move, fen=fen):
                self.assertFalse(game.play(move))
                self.assertEqual(game.moves, [])

    def test_san_and_position_command_of_a_game(self):
        game = Game(START_FEN)
        moves = "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5 f1c4 e7e6 e1g1".split()
        for m in moves:
            game.play(m)
        self.assertEqual(game.sans, "e4 d5 exd5 Qxd5 Nc3 Qa5 d4 Nf6 Nf3 Bf5 Bc4 e6 O-O".split())
        self.assertEqual(game.position_command(), "position startpos moves " + " ".join(moves))
        self.assertEqual(Game("4k3/8/8/8/8/8/8/4K2R w K - 0 1").position_command(),
                         "position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1")

    def test_lines_shown(self):
        for fen, line, expected in LINE_CASES:
            with self.subTest(line=line):
                self.assertEqual(first_illegal(Position(fen), line.split()), expected)
        for fen, lines, expected in PV_CASES:
            with self.subTest(lines=lines):
                self.assertEqual(illegal_pvs(Position(fen), lines), expected)


if __name__ == "__main__":
    unittest.main()
