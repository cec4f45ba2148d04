"""The statistics of a match: score, Elo difference with its 95 % interval,
likelihood of superiority, and the sequential probability ratio test (SPRT,
logistic Elo, normal approximation of the generalised SPRT).  The one
implementation every tool uses."""
import math
import re

Z95 = 1.959964


def expected_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def elo_of(score):
    """The Elo difference of an expected score; infinite at 0 and 1 and
    beyond (an interval reaching past a whitewash)."""
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0) + 0.0  # never -0.0


def _score_variance(wins, draws, losses):
    n = wins + draws + losses
    score = (wins + 0.5 * draws) / n
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n
    return n, score, variance


def statistics(wins, draws, losses):
    """Score, Elo with its 95 % interval and the likelihood of superiority, or None before any game."""
    if wins + draws + losses == 0:
        return None
    n, score, variance = _score_variance(wins, draws, losses)
    margin = Z95 * math.sqrt(variance / n)
    decisive = wins + losses
    los = 0.5 if decisive == 0 else 0.5 * (1 + math.erf((wins - losses) / math.sqrt(2.0 * decisive)))
    return {"n": n, "score": score, "elo": elo_of(score), "low": elo_of(score - margin),
            "high": elo_of(score + margin), "variance": variance, "los": los}


def interval_text(st):
    """"+70.4  (95 % interval -123.2 .. +330.5, +-226.8)": the Elo and its interval."""
    width = (st["high"] - st["low"]) / 2
    return (f"{st['elo']:+.1f}  (95 % interval {st['low']:+.1f} .. {st['high']:+.1f}"
            + (f", +-{width:.1f})" if math.isfinite(width) else ")"))


def statistics_lines(wins, draws, losses, first="engine1", second="engine2"):
    """Score, Elo of first - second with its 95 % interval and the likelihood of superiority."""
    st = statistics(wins, draws, losses)
    if st is None:
        return []
    return [f"Score {100 * st['score']:.1f} %, Elo {first} - {second}: {interval_text(st)}",
            f"Likelihood of superiority of {first}: {100 * st['los']:.1f} %"]


def sprt_llr(wins, draws, losses, elo0, elo1):
    """Log-likelihood ratio of H1 (elo1) against H0 (elo0) in the normal
    approximation of the generalised SPRT."""
    if wins + draws + losses == 0 or wins + losses == 0:
        return 0.0
    n, score, variance = _score_variance(wins, draws, losses)
    if variance <= 0:
        return 0.0
    s0, s1 = expected_score(elo0), expected_score(elo1)
    return (s1 - s0) * (2 * score - s0 - s1) * n / (2 * variance)


class Sprt:
    """The test of --sprt ELO0,ELO1 at error rates alpha and beta."""

    def __init__(self, elo0, elo1, alpha=0.05, beta=0.05):
        if elo0 >= elo1:
            raise ValueError("--sprt takes ELO0,ELO1 with ELO0 < ELO1")
        if not (0 < alpha < 0.5 and 0 < beta < 0.5):
            raise ValueError("--alpha and --beta must lie between 0 and 0.5")
        self.elo0, self.elo1, self.alpha, self.beta = elo0, elo1, alpha, beta
        self.lower = math.log(beta / (1 - alpha))
        self.upper = math.log((1 - beta) / alpha)

    @classmethod
    def parse(cls, text, alpha=0.05, beta=0.05):
        m = re.fullmatch(r"\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*", text)
        if not m:
            raise ValueError("--sprt takes ELO0,ELO1 with ELO0 < ELO1")
        return cls(float(m.group(1)), float(m.group(2)), alpha, beta)

    def llr(self, wins, draws, losses):
        return sprt_llr(wins, draws, losses, self.elo0, self.elo1)

    def decision(self, wins, draws, losses):
        """(LLR, the accepted hypothesis as text or None while undecided)."""
        llr = self.llr(wins, draws, losses)
        if llr >= self.upper:
            return llr, f"H1 accepted (Elo >= {self.elo1:g} rather than <= {self.elo0:g})"
        if llr <= self.lower:
            return llr, f"H0 accepted (Elo <= {self.elo0:g} rather than >= {self.elo1:g})"
        return llr, None

    def heading(self):
        return f"SPRT elo0 {self.elo0:g} elo1 {self.elo1:g} alpha {self.alpha:g} beta {self.beta:g}"

    def bounds_text(self):
        return f"[{self.lower:.2f}, {self.upper:.2f}]"

    def report_line(self, wins, draws, losses, decided=None):
        """The bounds, the decision (text, games, LLR then) and the LLR over all games."""
        llr = self.llr(wins, draws, losses)
        total = wins + draws + losses
        line = (f"{self.heading()}: "
                + (f"{decided[0]} after {decided[1]} games (LLR {decided[2]:+.2f}); " if decided else "no decision; ")
                + f"LLR {llr:+.2f} in {self.bounds_text()} over all {total} games")
        if wins + losses and [wins, draws, losses].count(0) == 2:
            line += " (every game ended alike: without any spread of results the LLR stays 0)"
        return line
