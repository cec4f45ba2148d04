#!/usr/bin/env python3
"""The statistics on known figures: Elo with its interval, the likelihood of
superiority, the SPRT's bounds, LLR, decisions and report lines."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tarvolen_tools.stats import Sprt, elo_of, expected_score, sprt_llr, statistics, statistics_lines  # noqa: E402

# (wins, draws, losses, the statistics lines)
STATISTICS_CASES = [
    (5, 2, 3, ["Score 60.0 %, Elo engine1 - engine2: +70.4  (95 % interval -123.2 .. +330.5, +-226.8)",
               "Likelihood of superiority of engine1: 76.0 %"]),
    (0, 10, 0, ["Score 50.0 %, Elo engine1 - engine2: +0.0  (95 % interval +0.0 .. +0.0, +-0.0)",
                "Likelihood of superiority of engine1: 50.0 %"]),
    (3, 1, 0, ["Score 87.5 %, Elo engine1 - engine2: +338.0  (95 % interval +117.4 .. +inf)",
               "Likelihood of superiority of engine1: 95.8 %"]),
    # Two records of bench/matches (their report.txt): the table match and the threads match.
    (142, 163, 95, ["Score 55.9 %, Elo engine1 - engine2: +41.0  (95 % interval +14.9 .. +67.6, +-26.3)",
                    "Likelihood of superiority of engine1: 99.9 %"]),
    (66, 56, 35, ["Score 59.9 %, Elo engine1 - engine2: +69.5  (95 % interval +26.4 .. +114.9, +-44.2)",
                  "Likelihood of superiority of engine1: 99.9 %"]),
    (0, 0, 0, []),
]

# (wins, draws, losses, --sprt, the decision's start or None, the LLR or None)
SPRT_CASES = [
    (10, 10, 10, "-25,25", None, 0.0),   # an even score between symmetric bounds
    (30, 5, 2, "0,50", "H1 accepted", None),
    (2, 5, 30, "0,50", "H0 accepted", None),
    (12, 6, 10, "-10,10", None, None),
    (12, 0, 0, "0,50", None, 0.0),       # no spread of results: the LLR stays 0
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


class Statistics(unittest.TestCase):
    def test_elo_and_expected_score_are_inverse(self):
        for elo in (-400.0, -35.5, 0.0, 70.4, 800.0):
            self.assertAlmostEqual(elo_of(expected_score(elo)), elo, places=9)
        self.assertEqual((elo_of(0.0), elo_of(1.0)), (-math.inf, math.inf))

    def test_lines(self):
        for wins, draws, losses, expected in STATISTICS_CASES:
            with self.subTest(wins=wins, draws=draws, losses=losses):
                self.assertEqual(statistics_lines(wins, draws, losses), expected)
        self.assertEqual(statistics_lines(1, 0, 1, "A", "B")[1], "Likelihood of superiority of A: 50.0 %")
        self.assertIsNone(statistics(0, 0, 0))


class SequentialTest(unittest.TestCase):
    def test_bounds(self):
        for text, alpha, beta, bounds in [("0,50", 0.05, 0.05, (-2.944, 2.944)),
                                          ("-5,5", 0.1, 0.2, (-1.504, 2.079))]:
            sprt = Sprt.parse(text, alpha, beta)
            self.assertEqual((round(sprt.lower, 3), round(sprt.upper, 3)), bounds)

    def test_refusals(self):
        for text, alpha, beta in [("50,0", 0.05, 0.05), ("0;5", 0.05, 0.05), ("0,5", 0.5, 0.05),
                                  ("0,5", 0.05, 0.0)]:
            with self.subTest(text=text, alpha=alpha, beta=beta):
                self.assertRaises(ValueError, Sprt.parse, text, alpha, beta)

    def test_decisions(self):
        for wins, draws, losses, bounds, expected, expected_llr in SPRT_CASES:
            sprt = Sprt.parse(bounds)
            llr, decision = sprt.decision(wins, draws, losses)
            with self.subTest(bounds=bounds, wins=wins, draws=draws, losses=losses):
                self.assertEqual(decision is None, expected is None)
                self.assertTrue((decision or "").startswith(expected or ""))
                if expected_llr is not None:
                    self.assertAlmostEqual(llr, expected_llr, places=9)
                self.assertEqual(llr, sprt_llr(wins, draws, losses, sprt.elo0, sprt.elo1))

    def test_report_lines(self):
        sprt = Sprt.parse("0,50")
        for wins, draws, losses, decided, expected in SPRT_REPORT_CASES:
            with self.subTest(wins=wins, draws=draws, losses=losses):
                self.assertEqual(sprt.report_line(wins, draws, losses, decided), expected)


if __name__ == "__main__":
    unittest.main()
