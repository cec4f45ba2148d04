#!/usr/bin/env python3
"""The match runner: its command line, the engines it can name, its
adjudication, its bookkeeping, and whole matches between fixture engines
(tools/tests/fixture_engine.py) in both protocols, with faults."""
import argparse
import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
sys.path.insert(0, TOOLS)
import match  # noqa: E402
from tarvolen_tools.engines import EngineChoice, edit_commands, info_score, parse_option  # noqa: E402
from tarvolen_tools.pgn import read_pgn  # noqa: E402

FIXTURE = f"{sys.executable} {os.path.join(HERE, 'fixture_engine.py')}"
OPENINGS_PGN = os.path.join(TOOLS, "openings.pgn")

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

# (--option text, the setoption command or None when refused)
OPTION_CASES = [
    ("Search=Strong", "setoption name Search value Strong"),
    ("Skill Level=0", "setoption name Skill Level value 0"),
    ("  Hash = 16 ", "setoption name Hash value 16"),
    ("Clear Hash", "setoption name Clear Hash"),
    ("UCI_Opponent=none 2500 computer x=y", "setoption name UCI_Opponent value none 2500 computer x=y"),
    ("=5", None),
]

# (engine, protocol the runner is for, (protocol, program's last path part, through polyglot, TConfig))
ENGINE_CASES = [
    ("build/tarvolen", "uci", ("uci", "tarvolen", False, None)),
    ("tarvolen", "xboard", ("xboard", "tarvolen", False, None)),
    ("tarvolen:/opt/t7", "uci", ("uci", "t7", False, None)),
    ("fairymax", "uci", ("xboard", "fairymax", False, None)),
    ("gnuchess", "uci", ("xboard", "gnuchess", False, None)),
    ("stockfish", "xboard", ("uci", "stockfish", False, None)),
    ("xboard:/usr/games/phalanx -b-", "uci", ("xboard", "phalanx", False, None)),
    ("cecp:sjeng", "uci", ("xboard", "sjeng", False, None)),
    ("polyglot:build/tarvolen", "uci", ("xboard", "tarvolen", True, None)),
    ("tarvolen:/opt/t7@CONFIG", "xboard", ("xboard", "t7", False, "CONFIG")),
]

# (command line, the values it must give or the start of the error); OPENINGS_PGN is tools/openings.pgn
ARGUMENT_CASES = [
    ("e1 e2", {"games": 20, "time": 10.0, "inc": 0.1, "movetime": None, "concurrency": 1, "sprt": None,
               "openings": 10, "late_ms": 1000}),
    ("e1 e2 --movetime 100 --concurrency 2 --openings OPENINGS_PGN --sprt 0,50 --option2 Skill_Level=0",
     {"movetime": 100, "concurrency": 2, "openings": 100, "sprt": (0.0, 50.0, -2.944, 2.944)}),
    ("e1 e2 --sprt=-5,5 --alpha 0.1 --beta 0.2", {"sprt": (-5.0, 5.0, -1.504, 2.079)}),
    ("e1 e2 --tc 40/0:30", {"time": 30.0, "inc": 0.0, "moves": 40}),
    ("e1 e2 --openings none", {"openings": 1}),
    ("e1 e2 --resign 800,4 --draw 80,5,8", {"resign_score": 800, "resign_moves": 4, "draw_after": 80,
                                            "draw_score": 5, "draw_moves": 8}),
    ("fairymax tarvolen --referee xboard --tc 0:01+0.01 --cores 2",
     {"tc_text": "0:01+0.01", "cores": 2, "games": None}),
    ("e1", "two engines"),
    ("e1 e2 --sprt 50,0", "--sprt takes ELO0,ELO1"),
    ("e1 e2 --sprt 0,5 --alpha 0.5", "--alpha and --beta"),
    ("e1 e2 --movetime 0", "--movetime must be"),
    ("e1 e2 --concurrency 0", "--concurrency must be"),
    ("e1 e2 --option1 =3", "option without a name"),
    ("e1 e2 --openings /nonexistent/openings.pgn", "openings file not readable"),
    ("e1 e2 --resign 800", "--resign takes CP,MOVES"),
    ("e1 e2 --tc 40/0:30+1", "time control must look like"),
    ("fairymax tarvolen --referee xboard --time 2.5", "under xboard the time must be whole seconds"),
    ("fairymax tarvolen --referee xboard --movetime 100", "under xboard there is no --movetime"),
]


class CommandLine(unittest.TestCase):
    def test_arguments(self):
        parser = match.build_parser()
        for line, expected in ARGUMENT_CASES:
            argv = [OPENINGS_PGN if w == "OPENINGS_PGN" else w for w in line.split()]
            with self.subTest(line=line):
                if isinstance(expected, str):
                    with self.assertRaises(ValueError) as caught:
                        match.read_arguments(parser, argv)
                    self.assertTrue(str(caught.exception).startswith(expected), str(caught.exception))
                    continue
                args = match.read_arguments(parser, argv)
                got = {}
                for key in expected:
                    if key == "openings":
                        got[key] = len(args.openings_list)
                    elif key == "sprt":
                        s = args.sprt_test
                        got[key] = s and (s.elo0, s.elo1, round(s.lower, 3), round(s.upper, 3))
                    else:
                        got[key] = getattr(args, key)
                self.assertEqual(got, expected)

    def test_engines(self):
        for text, protocol, expected in ENGINE_CASES:
            with tempfile.TemporaryDirectory() as folder, self.subTest(text=text):
                config = os.path.join(folder, "strong.txt")
                with open(config, "w") as f:
                    f.write("sea 1\n")
                choice = EngineChoice(text.replace("CONFIG", config), protocol)
                got = (choice.protocol, os.path.basename(choice.program), choice.through_polyglot,
                       choice.config and "CONFIG")
                self.assertEqual(got, expected)
                if choice.config:
                    choice.prepare_folder(os.path.join(folder, "engine"))
                    with open(os.path.join(folder, "engine", "TConfig.txt")) as f:
                        self.assertEqual(f.read(), "sea 1\n")
        self.assertRaises(ValueError, EngineChoice, "tarvolen@/nonexistent/strong.txt")

    def test_options_and_scores(self):
        for text, expected in OPTION_CASES:
            with self.subTest(option=text):
                try:
                    got = parse_option(text)
                except ValueError:
                    got = None
                self.assertEqual(got, expected)
        for line, expected in INFO_SCORE_CASES:
            with self.subTest(line=line):
                self.assertEqual(info_score(line), expected)
        self.assertEqual(edit_commands("4k3/8/8/8/8/8/8/R3K3 b - - 0 1"),
                         ["force", "black", "edit", "#", "Ra1", "Ke1", "c", "Ke8", "."])


class Bookkeeping(unittest.TestCase):
    def test_adjudication(self):
        for scores, resign, draw, expected in ADJUDICATION_CASES:
            rules = argparse.Namespace(resign_score=resign[0] if resign else 0, resign_moves=resign[1] if resign else 0,
                                       draw_after=draw[0] if draw else 0, draw_score=draw[1] if draw else 0,
                                       draw_moves=draw[2] if draw else 0)
            verdict = match.adjudicate(scores, len(scores), rules)
            with self.subTest(scores=scores, resign=resign, draw=draw):
                self.assertEqual(verdict[0] if verdict else None, expected)

    def test_results_in_game_order(self):
        order = match.InOrder()
        got = [order.add(3, "c"), order.add(1, "a"), order.add(2, "b"), order.add(5, "e"), order.rest()]
        self.assertEqual(got, [[], [(1, "a")], [(2, "b"), (3, "c")], [], [(5, "e")]])

    def test_names_and_progress(self):
        self.assertEqual(match.shown_names(["X", "Y"], [["a=1"], []]), ["X", "Y"])
        self.assertEqual(match.shown_names(["T", "T"], [["Search=Strong"], []]), ["T (Search=Strong)", "T (defaults)"])
        self.assertEqual(match.shown_names(["T", "T"], [[], []]), ["T #1", "T #2"])
        self.assertEqual(match.progress_line(10, 200, 5, 2, 3), "match: 10/200  +5 =2 -3")
        self.assertEqual(match.progress_line(3, 40, 3, 0, 0, match.Sprt.parse("0,50")),
                         "match: 3/40  +3 =0 -0  LLR +0.00 [-2.94, 2.94]")


def play(*argv):
    """Runs the runner on argv in a new folder: (exit status, report text, games of games.pgn)."""
    with tempfile.TemporaryDirectory() as out:
        with contextlib.redirect_stdout(io.StringIO()):
            status = match.main(list(argv) + ["--out", out])
        with open(os.path.join(out, "report.txt")) as f:
            report = f.read()
        return status, report, read_pgn(os.path.join(out, "games.pgn"))


class Records(unittest.TestCase):
    def test_report_over_the_legs_of_a_recorded_match(self):
        # The match against the classic search, played under xboard in two legs of 100 games.
        matches = os.path.join(os.path.dirname(TOOLS), "bench", "matches")
        legs = [os.path.join(matches, f"strong-classic-40-30-games-{part}") for part in ("1-100", "101-200")]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = match.main(["--report"] + legs)
        with open(os.path.join(matches, "strong-classic-40-30-games-1-200-report.txt")) as f:
            self.assertEqual(out.getvalue(), f.read())
        self.assertEqual(status, 0)
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(match.main(["--report", legs[0], legs[0]]), 3)   # a leg named twice
            self.assertEqual(match.main(["--report", legs[0], os.path.join(matches, "strong-sjeng-40-60")]), 3)


class Matches(unittest.TestCase):
    """Whole matches of fixture engines: no clock to beat (they answer at once), so
    the results are the same on any machine."""

    def test_uci_against_xboard_adjudicated(self):
        # Both engines see White ahead by 700: after two moves each the game is White's.
        status, report, games = play(f"uci:{FIXTURE} uci --score-white 700 --name U",
                                     f"xboard:{FIXTURE} xboard --score-white 700 --name X",
                                     "--games", "2", "--resign", "600,2", "--time", "60", "--inc", "1")
        self.assertEqual(status, 0, report)
        self.assertEqual([(g["tags"]["White"], g["result"], g["reason"]) for g in games],
                         [("U", "1-0", "adjudicated: both engines see White winning"),
                          ("X", "1-0", "adjudicated: both engines see White winning")])
        self.assertEqual([g["plies"] for g in games], [6 + 4, 6 + 4])  # the Ruy Lopez, then two moves each
        self.assertIn("Score for U: +1 =0 -1", report)

    def test_faults_lose_the_game_for_the_engine_that_made_them(self):
        # (the first engine, the second, the result of game 1 (engine 1 White), its reason, exit status)
        cases = [
            ("uci --illegal-at 8", "xboard", "0-1", "U played an illegal move a1a1", 1),
            ("xboard --illegal-at 8", "uci", "0-1", "U played an illegal move a1a1", 1),
            ("xboard", "uci --illegal-at 7", "1-0", "V played an illegal move a1a1", 0),
            ("uci", "xboard --crash-at 9", "1-0", "V crashed", 0),
            ("xboard --claim-at 8", "uci", "0-1", "U claims 1/2-1/2: a false claim", 1),
            ("xboard --resign-at 8", "uci", "0-1", "U resigns", 0),
            ("uci --crash-at 8", "uci", "0-1", "U crashed", 1),
        ]
        for first, second, result, reason, expected_status in cases:
            with self.subTest(first=first, second=second):
                protocol1, protocol2 = first.split()[0], second.split()[0]
                status, report, games = play(f"{protocol1}:{FIXTURE} {first} --name U",
                                             f"{protocol2}:{FIXTURE} {second} --name V",
                                             "--games", "1", "--max-plies", "30", "--time", "60", "--inc", "1")
                self.assertEqual((games[0]["result"], games[0]["reason"]), (result, reason), report)
                self.assertEqual(status, expected_status, report)

    def test_a_silent_engine_loses_and_is_started_anew(self):
        for protocol in ("uci", "xboard"):
            with self.subTest(protocol=protocol):
                status, report, games = play(f"{protocol}:{FIXTURE} {protocol} --silent-at 8 --name U",
                                             f"uci:{FIXTURE} uci --name V", "--games", "2", "--max-plies", "12",
                                             "--movetime", "100", "--hang-grace", "0.5")
                self.assertEqual([(g["result"], g["reason"]) for g in games],
                                 [("0-1", "U hangs"), ("1/2-1/2", "adjudicated after 12 plies")])
                self.assertIn("U (engine1): ", report)
                self.assertIn("started 2 time(s)", report)
                self.assertEqual(status, 1)

    def test_the_rules_end_the_game(self):
        # From a position where White's one legal move takes the last piece but the kings.
        with tempfile.TemporaryDirectory() as folder:
            openings = os.path.join(folder, "bare-kings.pgn")
            with open(openings, "w") as f:
                f.write('[Event "bare kings"]\n[FEN "7k/8/8/8/8/8/1q6/K7 w - - 0 1"]\n\n*\n')
            status, report, games = play(f"uci:{FIXTURE} uci --name U", f"xboard:{FIXTURE} xboard --name V",
                                         "--games", "1", "--openings", openings, "--time", "60")
        self.assertEqual((games[0]["result"], games[0]["reason"], games[0]["moves"]), ("1/2-1/2", "insufficient material", ["Kxb2"]))
        self.assertEqual(status, 0, report)


if __name__ == "__main__":
    unittest.main()
