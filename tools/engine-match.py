#!/usr/bin/env python3
"""Plays a match between two chess engines, xboard refereeing, and reports
the score, the Elo difference with its 95 % error bar and every fault.

Usage: engine-match.py ENGINE_A ENGINE_B [--games N] [--first N] [--tc TC]
                       [--openings FILE] [--concurrency K] [--sprt ELO0,ELO1]
                       [--alpha A] [--beta B] [--out DIR] [--pause MS] [--cores N]
       engine-match.py --report DIR [DIR ...]

ENGINE is one of
  tarvolen                  build/tarvolen of this tree (built when missing)
  tarvolen:BINARY           another build, e.g. one made from another revision
  tarvolen[:BINARY]@CONFIG  with CONFIG copied to its working folder as
                            TConfig.txt (another setting of the same build)
  fairymax | phalanx | sjeng | hoichess | gnuchess   Debian's engines,
                            installed when missing, opening books off

Each opening of the openings file (default tools/openings.pgn, 100 balanced
openings as move lists) is played twice, once with each engine as White;
--games takes the first N games of that schedule (default: all of them);
--first N starts it at game N (odd: a pair of games begins there), so that a
long match can be played in legs, one leg after another.
Pondering is off.  The time control TC is xboard's: MOVES/TIME (40/0:30 is
40 moves in 30 seconds, repeating), TIME+INC (0:10+0.1 is 10 seconds and 0.1
seconds a move) or TIME alone; TIME is minutes or minutes:seconds.

--concurrency K runs K xboard instances side by side (each game takes about
one core: both engines think only on their own move).  --cores N has xboard
offer N cores ("cores N") to engines that announce smp=1; without it xboard
sends its own default, one.  --sprt ELO0,ELO1
stops the match as soon as a sequential probability ratio test (logistic
Elo, normal approximation) accepts either hypothesis at error rates --alpha
and --beta (default 0.05 each).

The report (also OUT/report.txt) gives the score from ENGINE_A's side, the
Elo difference A - B with its 95 % interval, the likelihood of superiority,
the SPRT's log-likelihood ratio when asked for, and every game that ended
by an illegal move, a crash, a time forfeit or a disputed claim, with the
engine at fault; an instance stopped at its safety limit (an engine that
hung) is reported too.  Ctrl-C, SIGTERM or SIGHUP stop the match (SIGINT
too when a script started it in the background): the games in progress are
listed as not finished, and the report is written all the same.
Files: OUT/instance-K/ holds each instance's games.pgn, xboard.debug and
the engines' working folders, and OUT/match.json what was played.

--report DIR [DIR ...] plays nothing: it reports the games of one or more
earlier result folders as one match (the legs of a match played with
--first), and refuses folders of other engines, time controls or openings
files.  A leg stopped early is completed by a later leg that plays its
missing games (--first N --games 2 for the pair of game N; every report
names each game by its number in the schedule as well): a game of the
schedule that two legs finished counts from the leg named first, and the
later result is left out (and listed).

Exit status: 0 the match ran without a fault of either engine, 1 some game
had a fault, 2 the match did not complete, 3 on a setup error.
"""
import argparse
import importlib.util
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

_spec = importlib.util.spec_from_file_location("pgn_summary", os.path.join(HERE, "pgn-summary.py"))
pgn_summary = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(pgn_summary)

# Debian's engines: command, extra lines after xboard's "new", package.
DEBIAN_ENGINES = {
    "fairymax": (["/usr/games/fairymax"], [], "fairymax"),
    "phalanx": (["/usr/games/phalanx", "-b-", "-l-", "-p-"], [], "phalanx"),
    "sjeng": (["/usr/games/sjeng"], [], "sjeng"),
    "hoichess": (["/usr/games/hoichess", "--xboard=on"], ["book close"], "hoichess"),
    # GNU Chess misses lines that come in a burst: it gets them one at a time.
    "gnuchess": ([sys.executable, os.path.join(HERE, "line-pacer.py"), "0.1", "/usr/games/gnuchess", "--xboard"],
                 ["book off"], "gnuchess"),
}


def die(message):
    print(f"engine-match: {message}", file=sys.stderr)
    sys.exit(3)


def as_root(command):
    if os.geteuid() != 0 and shutil.which("sudo"):
        command = ["sudo"] + command
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT).returncode == 0


def install(packages):
    missing = sorted(set(packages))
    if not missing:
        return
    print(f"engine-match: installing {' '.join(missing)}", flush=True)
    as_root(["apt-get", "update", "-qq"])
    if not as_root(["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "-qq"] + missing):
        die(f"apt-get install {' '.join(missing)} failed")


class Engine:
    """One side of the match: its command, its working folder's files and
    the lines it needs after 'new'."""

    def __init__(self, spec, label):
        self.spec = spec
        self.label = label
        self.config = None
        self.extra = []
        self.package = None
        name, _, config = spec.partition("@")
        if config:
            self.config = os.path.abspath(config)
            if not os.path.isfile(self.config):
                die(f"{label}: no configuration file {config}")
        kind, _, binary = name.partition(":")
        if kind == "tarvolen":
            self.command = [os.path.abspath(binary) if binary else os.path.join(ROOT, "build", "tarvolen")]
            self.needs_build = not binary
        elif kind in DEBIAN_ENGINES and not binary:
            if config:
                die(f"{label}: a configuration file only works for tarvolen")
            self.command, self.extra, self.package = DEBIAN_ENGINES[kind]
            self.needs_build = False
        else:
            die(f"{label}: unknown engine '{spec}' (tarvolen[:BINARY][@CONFIG] or one of "
                f"{', '.join(DEBIAN_ENGINES)})")

    def prepare_folder(self, folder):
        os.makedirs(folder, exist_ok=True)
        if self.config:
            shutil.copyfile(self.config, os.path.join(folder, "TConfig.txt"))


# ---------------------------------------------------------------- time control
def parse_tc(text):
    """xboard's -tc/-mps/-inc options and the seconds a side gets at most per
    period, for the safety limit."""
    def seconds(t):
        m = re.fullmatch(r"(\d+)(?::([0-5]\d))?", t)
        if not m:
            die(f"bad time '{t}' in '{text}' (minutes or minutes:seconds)")
        return int(m.group(1)) * 60 + int(m.group(2) or 0)

    m = re.fullmatch(r"(\d+)/([\d:]+)", text)
    if m:
        moves = int(m.group(1))
        if moves <= 0:
            die(f"moves per period must be positive in '{text}'")
        base = seconds(m.group(2))
        return ["-tc", m.group(2), "-mps", str(moves)], base, 0.0, moves
    m = re.fullmatch(r"([\d:]+)\+(\d+(?:\.\d+)?)", text)
    if m:
        return ["-tc", m.group(1), "-inc", m.group(2)], seconds(m.group(1)), float(m.group(2)), 0
    if re.fullmatch(r"[\d:]+", text):
        return ["-tc", text, "-inc", "0"], seconds(text), 0.0, 0
    die(f"time control must look like 40/0:30, 0:10+0.1 or 5; got '{text}'")


# ---------------------------------------------------------------- openings
def read_openings(path):
    try:
        text = open(path, encoding="utf-8").read()
    except OSError as error:
        die(f"openings file not readable: {error}")
    games = [chunk for chunk in re.split(r"(?m)^(?=\[Event )", text) if chunk.strip().startswith("[Event")]
    if not games:
        die(f"no games in {path}")
    return games


def opening_name(opening, default):
    """The Event tag of one opening of the openings file."""
    return dict(re.findall(r'(?m)^\[(\w+) "([^"]*)"\]', opening)).get("Event", default)


# ---------------------------------------------------------------- statistics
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


def statistics(wins, draws, losses):
    """Score, Elo with its 95 % interval and the likelihood of superiority."""
    n = wins + draws + losses
    if n == 0:
        return None
    score = (wins + 0.5 * draws) / n
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n
    margin = 1.959964 * math.sqrt(variance / n)
    decisive = wins + losses
    los = 0.5 if decisive == 0 else 0.5 * (1 + math.erf((wins - losses) / math.sqrt(2.0 * decisive)))
    return {"n": n, "score": score, "elo": elo_of(score), "low": elo_of(score - margin),
            "high": elo_of(score + margin), "variance": variance, "los": los}


def sprt_llr(wins, draws, losses, elo0, elo1):
    """Log-likelihood ratio of H1 (elo1) against H0 (elo0) in the normal
    approximation of the generalised SPRT."""
    n = wins + draws + losses
    if n == 0 or wins + losses == 0:
        return 0.0
    score = (wins + 0.5 * draws) / n
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n
    if variance <= 0:
        return 0.0
    s0, s1 = expected_score(elo0), expected_score(elo1)
    return (s1 - s0) * (2 * score - s0 - s1) * n / (2 * variance)


# ---------------------------------------------------------------- games
def game_records(instance):
    """The finished games of one instance, in play order."""
    try:
        text = open(instance["pgn"], encoding="utf-8", errors="replace").read()
    except OSError:
        return []
    return pgn_summary.parse_pgn(text)


# The stretch of the game whose depths the report averages: after the
# openings (at most seven moves) and before the endgame, where the depths
# of both sides soar.
DEPTH_MOVES = (10, 40)


def game_label(instance, j):
    """How the report names game j of an instance: by the instance's own
    count and, where known, by its number in the match's schedule (what
    --first needs to play it again)."""
    numbers = instance.get("numbers", ())
    return f"{instance['name']} game {j + 1:3}" + (f" (schedule {numbers[j]:3})" if j < len(numbers) else "")


def tally(instances, label_a, label_b):
    wins = draws = losses = 0
    faults, unfinished, lines = [], [], []
    depths = {"A": [], "B": []}
    for instance in instances:
        records = game_records(instance)
        for j, game in enumerate(records):
            if j in instance.get("skip", ()):
                continue
            a_white = j % 2 == 0  # xboard alternates colours, the first engine (A) White in game 1
            for ply, depth in enumerate(game["depths"], game["first_ply"]):
                if depth is not None and DEPTH_MOVES[0] <= ply // 2 + 1 <= DEPTH_MOVES[1]:
                    depths["A" if (ply % 2 == 0) == a_white else "B"].append(depth)
            opening = instance["openings"][j // 2] if j // 2 < len(instance["openings"]) else "?"
            result = game["result"]
            if result == "1/2-1/2":
                draws += 1
                outcome = "D"
            elif result in ("1-0", "0-1"):
                won = (result == "1-0") == a_white
                wins += won
                losses += not won
                outcome = "W" if won else "L"
            else:
                outcome = "?"
                unfinished.append(f"  {game_label(instance, j)}: no result ({game['reason'] or 'unfinished'})")
            lines.append(f"  {game_label(instance, j)}: A {'White' if a_white else 'Black'} "
                         f"{result:7} {outcome}  {(game['plies'] + 1) // 2:3} moves  {opening}: {game['reason']}")
            kind = pgn_summary.classify(game["reason"])
            if kind:
                loser = pgn_summary.loser(result)
                if loser is None:
                    culprit = "unclear"
                else:
                    culprit = label_a if (loser == "White") == a_white else label_b
                faults.append(f"  {game_label(instance, j)}: {kind} by {culprit}: \"{game['reason']}\" "
                              f"({result}, after {game['plies']} plies; last moves: {' '.join(game['moves'][-6:])})")
        # Games of the instance's share that have no record in its PGN (xboard
        # stopped early, or the match was): named too, so that a later leg can
        # play them.
        for j in range(len(records), len(instance.get("numbers", ()))):
            if j not in instance.get("skip", ()):
                unfinished.append(f"  {game_label(instance, j)}: no record (never begun, or cut off before "
                                  "xboard saved it)")
    return wins, draws, losses, faults, unfinished, lines, depths


def start_instance(instance, engines, tc_options, pause, out):
    folder = instance["folder"]
    a_dir, b_dir = os.path.join(folder, "engine-a"), os.path.join(folder, "engine-b")
    engines[0].prepare_folder(a_dir)
    engines[1].prepare_folder(b_dir)
    for path in (instance["pgn"], instance["debug"]):
        if os.path.exists(path):
            os.remove(path)

    def init_string(engine):
        return "\n".join(["new", "random"] + engine.extra) + "\n"

    xboard = shutil.which("xboard") or "/usr/games/xboard"
    command = [
        xboard,
        "-fcp", " ".join(engines[0].command), "-fd", a_dir, "-firstInitString", init_string(engines[0]),
        "-scp", " ".join(engines[1].command), "-sd", b_dir, "-secondInitString", init_string(engines[1]),
        "-mg", str(instance["games"]), *tc_options,
        "-lgf", instance["openings_file"], "-lgi", "-2", "-td", "0",
        "-sgf", instance["pgn"],
        "-debug", "-nameOfDebugFile", instance["debug"],
        # no pop-ups, no pondering, xboard flags a fallen flag and checks claims
        "-xexit", "-xpopup", "-autoflag", "-xponder", "-testClaims", "true", "-checkMates", "true",
        "-matchPause", str(pause),
        "-noGUI", "-xanimate", "-soundMove", "",
        "-settingsFile", os.path.join(folder, "xboardrc"), "-saveSettingsOnExit", "false",
    ]
    log = open(os.path.join(folder, "xboard.out"), "w")
    instance["process"] = subprocess.Popen(
        ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24", *command],
        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    instance["started"] = time.time()


def stop_instance(instance):
    process = instance.get("process")
    if process and process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=20)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine_a", nargs="?")
    parser.add_argument("engine_b", nargs="?")
    parser.add_argument("--games", type=int, default=0, help="games to play (default: each opening twice)")
    parser.add_argument("--first", type=int, default=1, help="the schedule's game to start at (odd)")
    parser.add_argument("--report", nargs="+", metavar="DIR", help="report earlier result folders as one match")
    parser.add_argument("--tc", default="40/0:30")
    parser.add_argument("--openings", default=os.path.join(HERE, "openings.pgn"))
    parser.add_argument("--concurrency", type=int, default=1)
    parser.add_argument("--sprt", help="ELO0,ELO1: stop when the test decides")
    parser.add_argument("--alpha", type=float, default=0.05)
    parser.add_argument("--beta", type=float, default=0.05)
    parser.add_argument("--out", help="folder for the results (default: a new one under /tmp)")
    parser.add_argument("--pause", type=int, default=1000, help="milliseconds between games")
    parser.add_argument("--cores", type=int, default=0,
                        help="xboard's -smpCores: the cores it offers engines that announce smp=1 (default: xboard's own)")
    args = parser.parse_args()
    if args.report:
        return report_folders(args.report)
    if not args.engine_a or not args.engine_b:
        parser.error("two engines are needed (or --report DIR ...)")

    engines = [Engine(args.engine_a, "A"), Engine(args.engine_b, "B")]
    labels = [f"A ({args.engine_a})", f"B ({args.engine_b})"]
    tc_options, base, increment, moves = parse_tc(args.tc)
    if args.cores > 0:
        tc_options = [*tc_options, "-smpCores", str(args.cores)]
    if args.concurrency < 1:
        die("--concurrency must be at least 1")
    if args.games < 0:
        die("--games must not be negative")
    sprt = None
    if args.sprt:
        m = re.fullmatch(r"(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)", args.sprt)
        if not m or float(m.group(1)) >= float(m.group(2)):
            die("--sprt takes ELO0,ELO1 with ELO0 < ELO1")
        if not (0 < args.alpha < 0.5 and 0 < args.beta < 0.5):
            die("--alpha and --beta must lie between 0 and 0.5")
        sprt = (float(m.group(1)), float(m.group(2)),
                math.log(args.beta / (1 - args.alpha)), math.log((1 - args.beta) / args.alpha))

    all_openings = read_openings(args.openings)
    if args.first < 1 or args.first % 2 == 0 or args.first > 2 * len(all_openings):
        die(f"--first must be odd, from 1 to {2 * len(all_openings) - 1}")
    openings = all_openings[(args.first - 1) // 2:]
    games = args.games or 2 * len(openings)
    if games > 2 * len(openings):
        die(f"only {2 * len(openings)} games in the schedule from game {args.first} "
            f"({len(all_openings)} openings, both colours)")

    packages = [e.package for e in engines if e.package and not os.path.exists(f"/usr/games/{e.package}")]
    if not (shutil.which("xboard") or os.path.exists("/usr/games/xboard")):
        packages.append("xboard")
    if not shutil.which("xvfb-run"):
        packages.append("xvfb")
    install(packages)
    for engine in engines:
        if engine.needs_build and not os.path.exists(engine.command[0]):
            print("engine-match: building build/tarvolen", flush=True)
            build = os.path.join(ROOT, "build")
            if subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                              stdout=subprocess.DEVNULL).returncode != 0 or \
                    subprocess.run(["cmake", "--build", build, "-j2", "--target", "tarvolen"],
                                   stdout=subprocess.DEVNULL).returncode != 0:
                die("build failed")
        if not os.access(engine.command[0], os.X_OK):
            die(f"{engine.label}: {engine.command[0]} is not an executable program")

    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="engine-match.")
    os.makedirs(out, exist_ok=True)
    match = {"engine_a": args.engine_a, "engine_b": args.engine_b, "tc": args.tc,
             "openings": os.path.abspath(args.openings), "first": args.first, "games": games}
    with open(os.path.join(out, "match.json"), "w", encoding="utf-8") as f:
        json.dump(match, f, indent=1)

    # Deal the schedule's openings round-robin to the instances; each plays
    # its openings twice, colours reversed.
    pairs = (games + 1) // 2
    k_count = min(args.concurrency, pairs)
    instances = []
    numbers = schedule_numbers(match, k_count)
    for k, mine in enumerate(dealt_pairs(pairs, k_count)):
        folder = os.path.join(out, f"instance-{k + 1}")
        os.makedirs(folder, exist_ok=True)
        openings_file = os.path.join(folder, "openings.pgn")
        with open(openings_file, "w", encoding="utf-8") as f:
            for i in mine:
                f.write(openings[i].rstrip() + "\n\n")
        count = 2 * len(mine) - (1 if games % 2 == 1 and pairs - 1 in mine else 0)
        names = [opening_name(openings[i], f"opening {i + 1}") for i in mine]
        instances.append({"name": f"instance-{k + 1}", "folder": folder, "openings_file": openings_file,
                          "openings": names, "games": count, "pgn": os.path.join(folder, "games.pgn"),
                          "debug": os.path.join(folder, "xboard.debug"),
                          "numbers": numbers[k]})

    # Safety limit per game: every period used in full for 200 moves a side
    # (or 200 increments), plus a minute.
    periods = (200 + moves - 1) // moves if moves else 1
    per_game = 2 * (base * periods + increment * 200) + 60 + args.pause / 1000

    part = f" (games {args.first} to {args.first + games - 1} of the schedule)" if args.first > 1 else ""
    print(f"engine-match: {labels[0]} against {labels[1]}: {games} games{part} at {args.tc}, "
          f"{len(instances)} at a time, results in {out}", flush=True)
    for n, instance in enumerate(instances):
        if n:
            time.sleep(3)  # xvfb-run -a picks a free display: let the previous one take its own
        instance["limit"] = instance["games"] * per_game + 120
        start_instance(instance, engines, tc_options, args.pause, out)

    # A match started in the background by a script ignores SIGINT, and a
    # session or a service manager ends it with SIGTERM or SIGHUP: each of
    # them stops the match as Ctrl-C does, and the report is still written.
    def stop_on_signal(signum, frame):
        for s in STOP_SIGNALS:
            signal.signal(s, signal.SIG_IGN)  # one stop is enough
        raise KeyboardInterrupt

    for s in STOP_SIGNALS:
        signal.signal(s, stop_on_signal)

    decided = None
    reported = -1
    try:
        while True:
            time.sleep(2)
            wins, draws, losses, faults, *_ = tally(instances, labels[0], labels[1])
            finished = wins + draws + losses
            if finished != reported:
                reported = finished
                line = f"engine-match: {finished}/{games}  +{wins} ={draws} -{losses}"
                if sprt:
                    line += f"  LLR {sprt_llr(wins, draws, losses, sprt[0], sprt[1]):+.2f} " \
                            f"[{sprt[2]:.2f}, {sprt[3]:.2f}]"
                print(line, flush=True)
            if sprt and decided is None:
                llr = sprt_llr(wins, draws, losses, sprt[0], sprt[1])
                if llr >= sprt[3]:
                    decided = f"H1 accepted (Elo >= {sprt[1]:g} rather than <= {sprt[0]:g})"
                elif llr <= sprt[2]:
                    decided = f"H0 accepted (Elo <= {sprt[0]:g} rather than >= {sprt[1]:g})"
                if decided:
                    for instance in instances:
                        stop_instance(instance)
                    break
            running = False
            for instance in instances:
                process = instance["process"]
                if process.poll() is None:
                    if time.time() - instance["started"] > instance["limit"]:
                        print(f"engine-match: {instance['name']} passed its safety limit; stopped", flush=True)
                        instance["killed"] = True
                        stop_instance(instance)
                    else:
                        running = True
            if not running:
                break
    except KeyboardInterrupt:
        for instance in instances:
            stop_instance(instance)
        print("engine-match: stopped before the end", flush=True)

    heading = [f"Match: {labels[0]} against {labels[1]}, time control {args.tc}, pondering off",
               f"Openings: {args.openings} ({len(all_openings)}), each with both colours"
               + (f"; games {args.first} to {args.first + games - 1} of the schedule" if args.first > 1 else "")]
    return write_report(out, heading, labels, instances, games, sprt, decided, args.alpha, args.beta)


def write_report(out, heading, labels, instances, games, sprt=None, decided=None, alpha=0.05, beta=0.05):
    """Writes OUT/report.txt and prints it; returns the exit status."""
    wins, draws, losses, faults, unfinished, lines, depths = tally(instances, labels[0], labels[1])
    stats = statistics(wins, draws, losses)
    report = list(heading)
    finished = wins + draws + losses
    report.append(f"Games: {finished} finished of {games} scheduled")
    report.append(f"Score of A: +{wins} ={draws} -{losses}" +
                  (f"  ({100 * stats['score']:.1f} %)" if stats else ""))
    if stats:
        width = (stats['high'] - stats['low']) / 2
        report.append(f"Elo A - B: {stats['elo']:+.1f}  (95 % interval {stats['low']:+.1f} .. {stats['high']:+.1f}"
                      + (f", +-{width:.1f})" if math.isfinite(width) else ")"))
        report.append(f"Likelihood of superiority of A: {100 * stats['los']:.1f} %")
    if sprt:
        llr = sprt_llr(wins, draws, losses, sprt[0], sprt[1])
        report.append(f"SPRT elo0 {sprt[0]:g} elo1 {sprt[1]:g} alpha {alpha:g} beta {beta:g}: "
                      f"LLR {llr:+.2f} in [{sprt[2]:.2f}, {sprt[3]:.2f}]: " + (decided or "no decision yet"))
    if depths["A"] or depths["B"]:
        def mean(values):
            return f"{sum(values) / len(values):.1f} ({len(values)} moves)" if values else "-"
        report.append(f"Depth in moves {DEPTH_MOVES[0]} to {DEPTH_MOVES[1]}, mean of xboard's comments: "
                      f"A {mean(depths['A'])}, B {mean(depths['B'])}")
    hung = [i["name"] for i in instances if i.get("killed")]
    report.append("Faults (illegal move, crash, time forfeit, disputed claim, hang):")
    report.extend(faults + [f"  {name}: stopped at the safety limit (a hang?)" for name in hung] or ["  none"])
    if unfinished:
        # Games cut off when the match was stopped: no result, nobody's fault.
        report.append("Not finished:")
        report.extend(unfinished)
    report.append("Games:")
    report.extend(lines or ["  (none)"])
    text = "\n".join(report) + "\n"
    if out:
        with open(os.path.join(out, "report.txt"), "w", encoding="utf-8") as f:
            f.write(text)
    print(text, end="")
    if out:
        print(f"engine-match: files in {out}")
    if faults or hung:
        return 1
    if decided is None and finished < games:
        return 2
    return 0


def dealt_pairs(pairs, instance_count):
    """The pairs of games (openings) each instance plays: dealt round-robin."""
    return [list(range(k, pairs, instance_count)) for k in range(instance_count)]


def schedule_numbers(match, instance_count):
    """The schedule's game number of each game of each instance of a result
    folder: each instance plays its dealt openings twice, colours reversed."""
    return [[match["first"] + 2 * i + colour for i in mine for colour in (0, 1)]
            for mine in dealt_pairs((match["games"] + 1) // 2, instance_count)]


def report_folders(folders):
    """One report over the games of earlier result folders (the legs of one
    match), which must have the same engines, time control and openings.  A
    game of the schedule may appear in several legs (a leg stopped early and
    a later one that plays its missing games), but may have a result in one
    only; an unfinished game that another leg finished is left out."""
    instances, key, legs, scheduled, finished_in, replayed = [], None, [], set(), {}, []
    if len({os.path.realpath(folder) for folder in folders}) != len(folders):
        die("a result folder is named twice")
    for folder in folders:
        try:
            with open(os.path.join(folder, "match.json"), encoding="utf-8") as f:
                match = json.load(f)
        except (OSError, ValueError) as error:
            die(f"{folder}: no readable match.json ({error})")
        this = (match["engine_a"], match["engine_b"], match["tc"], match["openings"])
        if key is None:
            key = this
        elif this != key:
            die(f"{folder}: {' / '.join(this)} is another match than {' / '.join(key)}")
        leg = os.path.basename(os.path.normpath(folder))
        legs.append(f"games {match['first']} to {match['first'] + match['games'] - 1}")
        scheduled.update(range(match["first"], match["first"] + match["games"]))
        names = sorted((n for n in os.listdir(folder) if n.startswith("instance-")), key=lambda n: int(n[9:]))
        for name, numbers in zip(names, schedule_numbers(match, len(names))):
            path = os.path.join(folder, name)
            openings = [opening_name(o, "?") for o in read_openings(os.path.join(path, "openings.pgn"))]
            instance = {"name": f"{leg}/{name}", "openings": openings, "pgn": os.path.join(path, "games.pgn"),
                        "numbers": numbers, "skip": set()}
            for j, game in enumerate(game_records(instance)):
                if j >= len(numbers) or game["result"] not in ("1-0", "0-1", "1/2-1/2"):
                    continue
                if numbers[j] in finished_in:
                    instance["skip"].add(j)
                    replayed.append(f"  {instance['name']} game {j + 1}: game {numbers[j]} of the schedule, "
                                    f"finished before in {finished_in[numbers[j]][0]}")
                else:
                    finished_in[numbers[j]] = (instance["name"], j)
            instances.append(instance)
    for instance in instances:  # unfinished games that another leg played to the end
        instance["skip"] |= {j for j, number in enumerate(instance["numbers"])
                             if number in finished_in and finished_in[number] != (instance["name"], j)}
    labels = [f"A ({key[0]})", f"B ({key[1]})"]
    heading = [f"Match: {labels[0]} against {labels[1]}, time control {key[2]}, pondering off",
               f"Legs: {len(folders)} ({'; '.join(legs)} of the schedule)"]
    if replayed:
        # A pair replayed to complete a leg stopped after its first game: the
        # result that came first counts, whatever the second one was.
        heading.append("Left out, finished again in a later leg:")
        heading.extend(replayed)
    return write_report(None, heading, labels, instances, len(scheduled))


if __name__ == "__main__":
    sys.exit(main())
