#!/usr/bin/env python3
"""Game scores: reading PGN as xboard and the match runner write it, writing
games and reading them back, the openings read from PGN, and the facts read
from xboard's debug log."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tarvolen_tools.openings import OPENINGS_PGN, builtin_openings, parse_openings, read_openings  # noqa: E402
from tarvolen_tools.pgn import classify, format_game, parse_pgn  # noqa: E402
from tarvolen_tools.rules import START_FEN, Game  # noqa: E402
from tarvolen_tools.xboard import parse_tc, format_tc, scan_debug  # noqa: E402

# (PGN text, what parse_pgn must read from it: result, plies, reason, the
# depth noted after each move, the ply of the first move).
GAMES = [
    ('[Event "a"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 {+0.25/17 0.6} Nc6 {-0.13/9 1.5}\n3. Bb5 {+319.88/40}'
     ' {Xboard adjudication: Checkmate} 1-0\n',
     ("1-0", 5, "Xboard adjudication: Checkmate", [None, None, 17, 9, 40], 0)),
    ('[Event "b"]\n[Result "0-1"]\n\n1. d4 {book} d5 $1 {-9999.89/8 1.0} (1... Nf6 {+0.1/3}) 2. c4\n'
     '{White loses on time} 0-1\n',
     ("0-1", 3, "White loses on time", [None, 8, None], 0)),
    ('[Event "c"]\n[FEN "4k3/8/8/8/8/8/8/4K2R b K - 3 31"]\n[Result "*"]\n\n31... Kd7 {+0.00/12 0.1}'
     ' 32. Rh7+ {+5.10/20 0.4} *\n',
     ("*", 2, "", [12, 20], 61)),
]

# (reason, kind)
REASONS = [("White loses on time", "time forfeit"), ("Illegal move: e2e5", "illegal move"),
           ("Black's false claim", "false claim"), ("Xboard adjudication: Checkmate", None),
           ("Fixture crashed", "crash"), ("Fixture hangs", "hang"), ("Fixture resigns", None),
           ("adjudicated: both engines see a draw", None)]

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

# (xboard's time control, (seconds, increment, moves), written back)
TC_CASES = [("40/0:30", (30.0, 0.0, 40), "40/0:30"), ("40/1", (60.0, 0.0, 40), "40/1:00"),
            ("0:10+0.1", (10.0, 0.1, 0), "0:10+0.1"), ("0:01+0.01", (1.0, 0.01, 0), "0:01+0.01"),
            ("5", (300.0, 0.0, 0), "5:00+0")]


class ReadingPgn(unittest.TestCase):
    def test_games(self):
        for text, expected in GAMES:
            game = parse_pgn(text)[0]
            with self.subTest(event=game["tags"]["Event"]):
                self.assertEqual((game["result"], game["plies"], game["reason"], game["depths"],
                                  game["first_ply"]), expected)

    def test_reasons(self):
        for reason, kind in REASONS:
            with self.subTest(reason=reason):
                self.assertEqual(classify(reason), kind)


class RoundTrip(unittest.TestCase):
    """A game written and read back gives its moves, result, reason and tags."""

    def test_games_written_and_read_back(self):
        cases = [(START_FEN, "e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 g1f3 c8f5 f1c4 e7e6 e1g1 c7c6 "
                             "c1d2 b8d7 d1e2 f8b4 a2a3 b4c3 d2c3 a5c7 f1e1 e8c8", "1/2-1/2", "threefold repetition"),
                 ("8/8/4k3/8/8/4K3/4P3/7R b - - 0 40", "e6d5 h1h5 d5c4 h5h4 c4b3", "1-0", "Black resigns"),
                 ("4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q e8d7", "*", "")]
        for fen, moves, result, reason in cases:
            game = Game(fen)
            for m in moves.split():
                self.assertTrue(game.play(m))
            tags = [("Event", "match"), ("Round", 3), ("White", "A"), ("Black", "B"), ("Result", result)]
            text = format_game(tags, fen, game.sans, result, reason)
            with self.subTest(fen=fen):
                back = parse_pgn(text)
                self.assertEqual(len(back), 1)
                self.assertEqual((back[0]["moves"], back[0]["result"], back[0]["reason"]),
                                 (game.sans, result, reason))
                self.assertEqual(back[0]["tags"].get("FEN", START_FEN), fen)
                self.assertEqual(back[0]["tags"]["Round"], "3")
                self.assertTrue(all(len(line) <= 79 for line in text.splitlines()))
                # and the moves read back as an opening are the game's own
                self.assertEqual(parse_openings(text)[0][1:], (fen, game.moves))


class Openings(unittest.TestCase):
    def test_openings_files(self):
        for text, expected in OPENINGS_FILE_CASES:
            with self.subTest(text=text.splitlines()[0]):
                if isinstance(expected, list):
                    self.assertEqual(parse_openings(text), expected)
                else:
                    with self.assertRaises(ValueError) as caught:
                        parse_openings(text)
                    self.assertTrue(str(caught.exception).startswith(expected), str(caught.exception))

    def test_the_shipped_openings(self):
        book = read_openings(OPENINGS_PGN)
        self.assertEqual(len(book), 100)
        self.assertEqual(book[0][:2], ("Ruy Lopez", START_FEN))
        self.assertTrue(all(len(o[2]) >= 6 for o in book))
        self.assertEqual(len(builtin_openings()), 10)
        self.assertRaises(ValueError, read_openings, "/nonexistent/openings.pgn")


class XboardFiles(unittest.TestCase):
    def test_time_controls(self):
        for text, expected, written in TC_CASES:
            with self.subTest(text=text):
                self.assertEqual(parse_tc(text), expected)
                self.assertEqual(format_tc(*expected), written)
        for bad in ("40/0:75", "1.5", "0/1"):
            self.assertRaises(ValueError, parse_tc, bad)

    def test_moves_after_a_game_ended(self):
        # One that xboard dropped (it came before the pong of the ping that
        # followed "new"), one that it did not.
        debug = ("New game (1): A-B (w)\n100 <first : move e2e4\nGameEnds(27, Black resigns, 4)\n"
                 "200 >first : ping 3\n300 <first : move e7e5\nIgnoring extra move from first\n"
                 "300 <first : pong 3\nNew game (2): B-A (b)\nGameEnds(26, White resigns, 4)\n"
                 "400 <first : move d2d4\n")
        with tempfile.NamedTemporaryFile("w", suffix=".debug") as file:
            file.write(debug)
            file.flush()
            late = scan_debug(file.name)["late_moves"]
        self.assertEqual(late, [(1, 5, "move e7e5 (ignored by xboard: sent before the pong of its ping)"),
                                (2, 10, "move d2d4")])


class Summary(unittest.TestCase):
    """tools/pgn-summary.py on a match's PGN: the score from the engine's side, and
    its exit status by who was at fault."""

    def test_summaries(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pgn-summary.py")
        games = ('[Event "m"]\n[White "Tarvolen"]\n[Black "Fairy-Max"]\n[Result "1-0"]\n\n1. e4 e5 '
                 '{Black resigns} 1-0\n\n[Event "m"]\n[White "Fairy-Max"]\n[Black "Tarvolen"]\n[Result "1-0"]\n\n'
                 '1. d4 d5 {Black loses on time} 1-0\n\n')
        # (games of the PGN, --games, the score line, exit status)
        cases = [(games, 2, "Score for Tarvolen: +1 =0 -1  => 1/2", 1),
                 (games.split("\n\n[Event")[0] + "\n", 1, "Score for Tarvolen: +1 =0 -0  => 1/1", 0),
                 (games.split("\n\n[Event")[0] + "\n", 2, "Score for Tarvolen: +1 =0 -0  => 1/1", 2)]
        for text, expected_games, score, status in cases:
            with tempfile.NamedTemporaryFile("w", suffix=".pgn") as file, self.subTest(games=expected_games):
                file.write(text)
                file.flush()
                run = subprocess.run([sys.executable, script, "--games", str(expected_games), file.name],
                                     capture_output=True, text=True)
                self.assertIn(score, run.stdout.splitlines())
                self.assertEqual(run.returncode, status, run.stdout)


if __name__ == "__main__":
    unittest.main()
