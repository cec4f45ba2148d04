#!/usr/bin/env python3
"""Plays a match between two chess engines, UCI or xboard, and checks them.

Usage:
  match.py ENGINE1 ENGINE2 [--games 20] [--time 10] [--inc 0.1] [--moves N]
           [--tc TC] [--movetime MS] [--depth D] [--late-ms 1000]
           [--openings FILE|none] [--first-opening N] [--concurrency K]
           [--sprt ELO0,ELO1] [--alpha 0.05] [--beta 0.05]
           [--option1 NAME=VALUE ...] [--option2 NAME=VALUE ...]
           [--cwd1 DIR] [--cwd2 DIR] [--out DIR] [--max-plies 400]
           [--resign CP,MOVES] [--draw PLY,CP,MOVES]
  match.py ENGINE1 ENGINE2 --referee xboard [--first N] [--cores N] [--pause MS]
           [--xboard-arg ARG ...] [--setup-only] (and the options above that xboard has)
  match.py --report DIR [DIR ...]

An engine is one of
  tarvolen[:BINARY]   this tree's build/tarvolen (built when missing), or another build
  fairymax | phalanx | sjeng | hoichess | gnuchess | stockfish   Debian's engines
                      (installed when missing, books off)
  uci:COMMAND | xboard:COMMAND | cecp:COMMAND   any command, in that protocol
  polyglot:COMMAND    a UCI engine behind polyglot, which speaks xboard
  COMMAND             any other command (split like a shell would): a UCI engine
each with @CONFIG for a configuration file copied into its working folder as
TConfig.txt.  tarvolen speaks both protocols: UCI here, xboard under
--referee xboard.  ENGINE1 is the engine under test: it has White in the odd
games.

The referee is this program (default): it talks to both engines over pipes
and checks every move against the rules (tools/tarvolen_tools/rules.py, written
apart from the engine): an illegal move, a clock run out (time loss), a
"go" not answered at all (hang: the engine is stopped or killed), an engine
whose output closes (crash), and an xboard engine that refuses a legal move
or claims a result the rules do not give lose the game for that engine; a
crashed or hung engine is started anew for the next game.  Mate, stalemate,
the fifty-move rule, threefold repetition and insufficient material end the
game; --max-plies ends it as a draw, and --resign and --draw adjudicate by
the engines' own scores when both agree.  The time of each move is measured
from writing "go" to reading the move.  Every pv line and ponder move a UCI
engine shows is checked as well.

With --referee xboard the games are played by real xboard programs (headless,
under xvfb-run; xboard, xvfb and the engines installed when missing), as a
user's GUI would play them: --concurrency K xboard instances, each with its
share of the openings; --first N starts at game N of the schedule (odd); a UCI
engine gets polyglot in front of it; --cores N has xboard offer N cores.
Xboard checks claims and flags, and the report reads its PGN, its debug log
(the first engine's clocks, claims and late moves) and polyglot's log.

Clock: --time seconds plus --inc seconds a move; --moves N adds --time after
every N moves of a side (a repeating control; go says movestogo); --tc TC
gives the same in xboard's terms (40/0:30, 0:10+0.1, 5 minutes).  Or each move
"go movetime MS" (xboard: "st") with --movetime, where a move later than
MS + --late-ms loses on time, or "go depth D" (xboard: "sd") with --depth.

Openings: each is played twice with the colours swapped; the table of ten
built in (the referee here) or tools/openings.pgn (under xboard) by default,
any PGN file of openings (moves in coordinate notation or SAN, a FEN tag
where a game does not start from the initial position), or none: every game
from the initial position, where the engines' books play.  --first-opening N
starts at the Nth opening.

--concurrency K plays K games at once, each slot with its own engines, its own
folder (OUT/slot-K) and log; games, PGN and report stay in game order.
--sprt ELO0,ELO1 runs a sequential probability ratio test on the games in game
order: once it accepts either hypothesis no further game starts.

The report gives the score from ENGINE1's side, the Elo difference ENGINE1 -
ENGINE2 with its 95 % interval, the likelihood of superiority, the SPRT's
decision, each engine's think times and faults.  Left in --out (default a new
folder under the system's temporary folder): games.pgn, match.log (every line
both ways with its time), the engines' stderr, report.txt; under xboard
match.json and instance-K/ (games.pgn, xboard.debug, the engines' folders).

--report DIR [DIR ...] plays nothing: it reports the games of earlier result
folders of --referee xboard as one match (the legs of a match played with
--first), and refuses folders of other engines, time controls or openings.

Exit status: 0 when ENGINE1 had no illegal move, crash, hang, time loss or
false claim, 1 when it had any, 2 when the match could not be played (or was
stopped), 3 on a setup error.
"""
import argparse
import os
import queue
import shutil
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools import xboard  # noqa: E402
from tarvolen_tools.engines import (ROOT, CLAIM, MOVE, EngineDied, EngineSilent, EngineChoice, Log,  # noqa: E402
                                    build_engine, install, make_engine, parse_option)
from tarvolen_tools.openings import (OPENINGS_PGN, builtin_openings, read_openings,  # noqa: E402
                                     start_position_only)
from tarvolen_tools.pgn import format_game  # noqa: E402
from tarvolen_tools.rules import Game, first_illegal, illegal_pvs  # noqa: E402
from tarvolen_tools.stats import Sprt, statistics_lines  # noqa: E402

# Set when the match is being given up: no engine is started any more.
ABORTING = threading.Event()


class Fault(Exception):
    """What ends the game against the engine to move: its kind and detail for
    the report, the game's reason, and whether it counts as the engine's fault
    (a resignation does not)."""

    def __init__(self, kind, detail, reason, fault=True):
        super().__init__(reason)
        self.kind, self.detail, self.reason, self.fault = kind, detail, reason, fault


class Stats:
    def __init__(self):
        self.moves = 0
        self.thinks = []            # seconds from "go" to the move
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


def start_engine(engine):
    if ABORTING.is_set():
        raise EngineDied(f"{engine.label} not started: the match is being stopped")
    engine.start()


def restart(engine):
    engine.kill()
    start_engine(engine)


def xboard_control(args):
    """The lines that set an xboard engine's clock."""
    if args.depth:
        return [f"sd {args.depth}", "st 60"]
    if args.movetime:
        return [f"st {max(1, -(-args.movetime // 1000))}"]
    base = int(args.time)
    base_text = f"{base // 60}:{base % 60:02d}" if base == args.time else f"{args.time / 60:g}"
    return [f"level {args.moves} {base_text} {args.inc:g}"]


def ask_uci(engine, game, clocks, args, to_go):
    """Sends the position and go; returns the time of the go."""
    engine.send(game.position_command())
    engine.pvs = []
    engine.score = None
    if args.depth:
        return engine.send(f"go depth {args.depth}")
    if args.movetime:
        return engine.send(f"go movetime {args.movetime}")
    inc_ms = round(args.inc * 1000)
    return engine.send(f"go wtime {max(1, round(clocks[0] * 1000))} btime {max(1, round(clocks[1] * 1000))} "
                       f"winc {inc_ms} binc {inc_ms}{to_go}")


def read_uci_move(engine, game, number, timeout):
    """(stamp, UCI move) of the engine's bestmove; Fault for an illegal one."""
    stamp, answer = engine.wait(lambda l: l.startswith("bestmove"), timeout)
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
    if game.board.legal_move(move) is None:
        raise Fault("illegal move", f"\"{answer}\" after {game.position_command()}",
                    f"{engine.name} played an illegal move {move}")
    return stamp, move


def ask_xboard(engine, game, clocks, mover, args):
    """Tells the engine the moves it does not know yet (in force mode), its
    clock and the other's, and go."""
    engine.send("force")
    board = Game(game.start_fen)
    for m in game.moves[:engine.known]:
        board.play(m)
    for m in game.moves[engine.known:]:
        text = engine.move_text(board.board, m)
        engine.send(f"usermove {text}" if engine.features.get("usermove") == "1" else text)
        board.play(m)
    engine.known = len(game.moves)
    engine.pvs = []
    engine.score = None
    if not args.movetime and not args.depth:
        engine.send(f"time {max(1, round(clocks[mover] * 100))}")
        engine.send(f"otim {max(1, round(clocks[1 - mover] * 100))}")
    return engine.send("go")


def read_xboard_move(engine, game, number, timeout):
    """(stamp, UCI move) of the engine's move; Fault for an illegal move, a
    resignation, a refusal of a legal move or a claim the rules do not give."""
    mover_white = game.board.white_to_move
    deadline = time.monotonic() + timeout
    while True:
        item = engine.get(deadline - time.monotonic())
        if item is None:
            raise EngineSilent(f"{engine.label} silent for {timeout:.1f}s")
        stamp, line, _ = item
        text = line.strip()
        m = MOVE.match(text)
        if m:
            move = engine.read_move(game.board, m.group(1))
            if move is None:
                raise Fault("illegal move", f"\"{text}\" after {game.position_command()}",
                            f"{engine.name} played an illegal move {m.group(1)}")
            engine.known = len(game.moves) + 1
            return stamp, move
        if text.startswith("resign") or (CLAIM.match(text) and CLAIM.match(text).group(1) == (
                "0-1" if mover_white else "1-0")):
            raise Fault("resignation", text, f"{engine.name} resigns", fault=False)
        if CLAIM.match(text):
            raise Fault("false claim", f"\"{text}\" after {game.position_command()}",
                        f"{engine.name} claims {CLAIM.match(text).group(1)}: a false claim")
        if text.startswith("Illegal move"):
            raise Fault("refused move", f"\"{text}\" after {game.position_command()}",
                        f"{engine.name} refuses a legal move")


def play_game(number, game, engines, white_index, args, log, stats):
    """Plays the game on from its opening; returns (result, reason)."""
    clocks = [args.time, args.time]  # White's and Black's, in seconds
    scores = []                      # each played ply's mover's score, for adjudication
    opening_plies = len(game.moves)  # the moves of a control count from the end of the opening
    for e in engines:
        if e.protocol == "uci":
            e.new_game(number)
        else:
            e.new_game(number, game.start_fen, xboard_control(args))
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
        to_go = ""
        if args.moves and not args.movetime and not args.depth:
            played = (len(game.moves) - opening_plies) // 2
            to_go = f" movestogo {args.moves - played % args.moves}"
        if args.depth:
            clock, budget, grace = None, "depth", args.hang_grace + 60
        elif args.movetime:
            clock, budget, grace = args.movetime / 1000, "movetime", args.hang_grace
        else:
            clock, budget, grace = clocks[mover], "clock", args.hang_grace
        try:
            if engine.protocol == "uci":
                go = ask_uci(engine, game, clocks, args, to_go)
                stamp, move = read_uci_move(engine, game, number, (clock or 0) + grace)
            else:
                go = ask_xboard(engine, game, clocks, mover, args)
                stamp, move = read_xboard_move(engine, game, number, (clock or 0) + grace)
        except Fault as fault:
            if fault.fault:
                st.faults.append((number, fault.kind, f"{fault.detail} at ply {len(game.moves)}"))
            return loses, fault.reason
        except EngineSilent:
            if ABORTING.is_set():
                raise
            st.faults.append((number, "hang", f"no move {(clock or 0) + grace:.1f}s after go "
                                              f"({budget}{f' {clock:.2f}s' if clock is not None else ''}) "
                                              f"at ply {len(game.moves)}"))
            log.note(f"{engine.label} hangs; stop, then restart")
            try:
                if engine.protocol != "uci":
                    raise EngineSilent("an xboard engine is started anew")
                engine.send("stop")
                engine.wait(lambda l: l.startswith("bestmove"), 2.0)
                engine.ready(2.0)
            except (EngineSilent, EngineDied):
                restart(engine)
            return loses, f"{engine.name} hangs"
        except EngineDied as error:
            if ABORTING.is_set():  # killed here: the game is given up, nobody's fault
                raise
            st.faults.append((number, "crash", f"{error} at ply {len(game.moves)}"))
            restart(engine)
            return loses, f"{engine.name} crashed"
        elapsed = stamp - go
        st.moves += 1
        st.thinks.append(elapsed)
        if clock is not None:
            if st.longest is None or elapsed > st.longest[0]:
                st.longest = (elapsed, clock, number, len(game.moves))
            left = clock - elapsed
            if st.lowest_left is None or left < st.lowest_left[0]:
                st.lowest_left = (left, number, len(game.moves))
        if args.movetime:
            st.over += left < 0
            if elapsed * 1000 > args.movetime + args.late_ms:
                st.faults.append((number, "time loss", f"{elapsed * 1000:.1f} ms for movetime {args.movetime} "
                                                       f"(allowed {args.movetime + args.late_ms} ms) "
                                                       f"at ply {len(game.moves)}"))
                return loses, f"{engine.name} lost on time"
        elif clock is not None:
            if left < 0:
                st.faults.append((number, "time loss", f"{elapsed:.3f}s on a clock of {clock:.3f}s "
                                                       f"at ply {len(game.moves)}"))
                return loses, f"{engine.name} lost on time"
            clocks[mover] = left + args.inc
            if args.moves:
                played = (len(game.moves) - opening_plies) // 2 + 1
                if played % args.moves == 0:
                    clocks[mover] += args.time  # the next control's time
        game.play(move)
        scores.append(engine.score)
        if not game.outcome():
            verdict = adjudicate(scores, len(game.moves), args)
            if verdict:
                return verdict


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


def control_text(args):
    if args.depth:
        return f"depth {args.depth}"
    if args.movetime:
        return f"movetime {args.movetime} ms"
    if args.moves:
        return f"{args.moves} moves in {args.time:g}s" + (f" + {args.inc:g}s" if args.inc else "")
    return f"{args.time:g}s + {args.inc:g}s"


def pgn_control(args):
    if args.depth:
        return "-"
    if args.movetime:
        return f"{args.movetime / 1000:g}/move"
    return (f"{args.moves}/" if args.moves else "") + f"{args.time:g}+{args.inc:g}"


def progress_line(done, total, wins, draws, losses, sprt=None):
    line = f"match: {done}/{total}  +{wins} ={draws} -{losses}"
    if sprt:
        line += f"  LLR {sprt.llr(wins, draws, losses):+.2f} {sprt.bounds_text()}"
    return line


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
        for label, choice, cwd, options in (("engine1", args.choice1, args.cwd1, args.option1),
                                          ("engine2", args.choice2, args.cwd2, args.option2)):
            own = os.path.join(folder, label)
            if cwd is None:
                cwd = own
            elif args.concurrency > 1:
                # Every slot gets its own copy of the given working folder's files.
                os.makedirs(own, exist_ok=True)
                for entry in os.scandir(cwd):
                    if entry.is_file():
                        shutil.copy2(entry.path, own)
                cwd = own
            os.makedirs(cwd, exist_ok=True)
            polyglot_log = os.path.join(folder, f"polyglot-{label}.log")
            self.engines.append(make_engine(choice, label, cwd, options, self.log, polyglot_log))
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
        # Between moves (new game, isready, ping): charge the engine that failed.
        culprit = next((e for e in engines if e.label in str(error)), first)
        kind = "crash" if isinstance(error, EngineDied) else "hang"
        slot.stats[culprit.label].faults.append((number, kind, f"{error} outside a move"))
        restart(culprit)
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
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("engine1", nargs="?")
    parser.add_argument("engine2", nargs="?")
    parser.add_argument("--referee", choices=["pipes", "xboard"], default="pipes",
                        help="pipes: this program referees (default); xboard: real xboard programs do")
    parser.add_argument("--games", type=int, help="games to play (default 20; under xboard each opening twice)")
    parser.add_argument("--time", type=float, default=10.0, help="seconds on each clock at the start")
    parser.add_argument("--inc", type=float, default=0.1, help="seconds added after each move")
    parser.add_argument("--moves", type=int, default=0, metavar="N",
                        help="a control of N moves: --time is added to a clock after every N moves of its side "
                             "(and go says movestogo); 0 (default) for one period for the game")
    parser.add_argument("--tc", help="the clock in xboard's terms: 40/0:30, 0:10+0.1 or 5 (minutes)")
    parser.add_argument("--movetime", type=int, metavar="MS", help="'go movetime MS' for every move, no clock")
    parser.add_argument("--depth", type=int, metavar="D", help="'go depth D' (xboard: sd D) for every move, no clock")
    parser.add_argument("--late-ms", type=int, default=1000,
                        help="under --movetime: milliseconds past it before a move loses on time")
    parser.add_argument("--openings", metavar="FILE",
                        help="a PGN file of openings, or none (default: the ten built in; tools/openings.pgn "
                             "under xboard)")
    parser.add_argument("--first-opening", type=int, default=1, metavar="N",
                        help="start at the Nth opening of the list (to go on from an earlier match)")
    parser.add_argument("--first", type=int, default=1, metavar="N",
                        help="under xboard: the schedule's game to start at (odd)")
    parser.add_argument("--concurrency", type=int, default=1, help="games played at once")
    parser.add_argument("--sprt", metavar="ELO0,ELO1", help="stop starting games once the SPRT decides")
    parser.add_argument("--alpha", type=float, default=0.05)
    parser.add_argument("--beta", type=float, default=0.05)
    parser.add_argument("--option1", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--option2", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--cwd1", help="ENGINE1's working folder (default: a new one in --out)")
    parser.add_argument("--cwd2", help="ENGINE2's working folder (default: a new one in --out)")
    parser.add_argument("--out", help="results folder (default: a new one in the temporary folder)")
    parser.add_argument("--max-plies", type=int, default=400, help="a draw after this many plies")
    parser.add_argument("--resign", metavar="CP,MOVES",
                        help="adjudicate a win when both engines' last MOVES scores agree on CP or more")
    parser.add_argument("--draw", metavar="PLY,CP,MOVES",
                        help="adjudicate a draw from PLY on when both engines' last MOVES scores are within CP")
    parser.add_argument("--hang-grace", type=float, default=5.0,
                        help="seconds past the clock before a silent engine counts as hung")
    parser.add_argument("--cores", type=int, default=0,
                        help="under xboard: -smpCores, the cores it offers engines that announce smp=1")
    parser.add_argument("--pause", type=int, default=1000, help="under xboard: milliseconds between games")
    parser.add_argument("--xboard-arg", action="append", default=[], metavar="ARG",
                        help="under xboard: one more argument for xboard (e.g. -xreuse)")
    parser.add_argument("--setup-only", action="store_true",
                        help="install what is missing and build the engine, then exit")
    parser.add_argument("--report", nargs="+", metavar="DIR", help="report earlier result folders as one match")
    return parser


def read_arguments(parser, argv):
    """The command line with its values checked (ValueError says what is wrong); adds
    choice1, choice2, openings_list, sprt_test and the adjudication numbers."""
    args = parser.parse_args(argv)
    if args.report:
        return args
    if not args.engine1 or not args.engine2:
        raise ValueError("two engines are needed (or --report DIR ...)")
    under_xboard = args.referee == "xboard"
    protocol = "xboard" if under_xboard else "uci"
    args.choice1, args.choice2 = EngineChoice(args.engine1, protocol), EngineChoice(args.engine2, protocol)
    if args.tc:
        args.time, args.inc, args.moves = xboard.parse_tc(args.tc)
    if args.movetime is not None and args.movetime <= 0:
        raise ValueError("--movetime must be a positive number of milliseconds")
    if args.depth is not None and args.depth <= 0:
        raise ValueError("--depth must be positive")
    if args.moves < 0:
        raise ValueError("--moves must not be negative")
    if args.late_ms < 0:
        raise ValueError("--late-ms must not be negative")
    if args.concurrency < 1:
        raise ValueError("--concurrency must be at least 1")
    if args.games is not None and args.games < (0 if under_xboard else 1):
        raise ValueError("--games must be positive")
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
    args.sprt_test = Sprt.parse(args.sprt, args.alpha, args.beta) if args.sprt else None
    if under_xboard:
        if args.movetime or args.depth or args.resign or args.draw or args.option1 or args.option2 or args.cwd2:
            raise ValueError("under xboard there is no --movetime, --depth, --resign, --draw, --option or --cwd2 "
                             "(a configuration file comes with ENGINE@CONFIG)")
        args.tc_text = xboard.format_tc(args.time, args.inc, args.moves)
        args.openings_path = None if args.openings == "none" else os.path.abspath(args.openings or OPENINGS_PGN)
        if args.openings_path and not os.path.isfile(args.openings_path):
            raise ValueError(f"openings file not readable: {args.openings}")
        return args
    if args.games is None:
        args.games = 20
    if args.openings == "none":
        args.openings_list = start_position_only()
    else:
        args.openings_list = read_openings(args.openings) if args.openings else builtin_openings()
    return args


def prepare(args, who="match"):
    """Installs the Debian packages the match needs and builds build/tarvolen when it is missing."""
    choices = (args.choice1, args.choice2)
    packages = [s.package for s in choices if s.package and not os.path.exists(s.program)]
    if any(s.through_polyglot or (args.referee == "xboard" and s.protocol == "uci") for s in choices) and \
            not (shutil.which("polyglot") or os.path.exists("/usr/games/polyglot")):
        packages.append("polyglot")
    if args.referee == "xboard":
        for s in choices:
            if s.protocol == "uci":
                s.through_polyglot = True
        if not os.path.exists(xboard.xboard_program()):
            packages.append("xboard")
        if not shutil.which("xvfb-run"):
            packages.append("xvfb")
    install(packages, who)
    for s in choices:
        if s.needs_build and not os.path.exists(s.argv[0]):
            build_engine(who)
        if not shutil.which(s.program) and not os.access(s.program, os.X_OK):
            raise ValueError(f"{s.text}: {s.program} is not an executable program")


def display_path(path):
    """A path as the report shows it: from the repository's root when inside it."""
    rel = os.path.relpath(path, ROOT)
    return path if rel.startswith("..") else rel


def run_under_xboard(args):
    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="match.")
    os.makedirs(out, exist_ok=True)
    report = []

    def say(text):
        print(text, flush=True)
        report.append(text)

    print(f"match: A ({args.engine1}) against B ({args.engine2}) under xboard at {args.tc_text}, "
          f"{args.concurrency} at a time, results in {out}", flush=True)
    try:
        lines, a_faults, any_fault, finished, games, decided = xboard.play(
            (args.choice1, args.choice2), out, args.tc_text, args.time, args.inc, args.moves,
            args.openings_path, args.first, args.games or 0, args.concurrency, args.pause, args.cores,
            args.sprt_test, args.xboard_arg, args.cwd1, say,
            display_path(args.openings_path) if args.openings_path else None)
    except ValueError as error:
        print(f"match: {error}", file=sys.stderr)
        return 3
    report += lines
    print("\n".join(lines))
    with open(os.path.join(out, "report.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(report) + "\n")
    print(f"match: files in {out}")
    if a_faults:
        return 1
    if decided is None and finished < games:
        return 2
    return 0


def main(argv=None):
    parser = build_parser()
    try:
        args = read_arguments(parser, sys.argv[1:] if argv is None else argv)
    except ValueError as error:
        parser.error(str(error))
    if args.report:
        try:
            lines, (a_faults, any_fault, finished) = xboard.report_folders(args.report)
        except ValueError as error:
            print(f"match: {error}", file=sys.stderr)
            return 3
        print("\n".join(lines))
        return 1 if any_fault else 0
    try:
        prepare(args)
    except ValueError as error:
        print(f"match: {error}", file=sys.stderr)
        return 3
    if args.setup_only:
        return 0
    if args.referee == "xboard":
        return run_under_xboard(args)
    return run_here(args)


def run_here(args):
    out = os.path.abspath(args.out) if args.out else tempfile.mkdtemp(prefix="match.")
    os.makedirs(out, exist_ok=True)
    concurrency = max(1, min(args.concurrency, args.games))
    if concurrency == 1:
        slots = [Slot(1, out, args)]
    else:
        slots = [Slot(k, os.path.join(out, f"slot-{k}"), args) for k in range(1, concurrency + 1)]
    all_engines = [e for slot in slots for e in slot.engines]
    try:
        for e in all_engines:
            start_engine(e)
    except (EngineDied, EngineSilent, OSError) as error:
        print(f"match: an engine did not start: {error}", file=sys.stderr)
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

    say(f"match: {first.name} vs {second.name}, {args.games} games at {control_text(args)}, results in {out}")
    shown_openings = display_path(os.path.abspath(args.openings)) if args.openings and args.openings != "none" \
        else (args.openings or "built-in table")
    say(f"  openings: {shown_openings} ({len(openings)}); {concurrency} game(s) at a time"
        + (f"; {sprt.heading()}" if sprt else ""))
    for e in slots[0].engines:
        say(f"  {e.label} {e.name} ({e.protocol}): {len(e.start_lines)} line(s) before the handshake, options "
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
        tags = [("Event", "match"), ("Site", "local"), ("Round", record["number"]), ("White", record["white"]),
                ("Black", record["black"]), ("Result", record["result"]), ("TimeControl", pgn_control(args)),
                ("Opening", record["opening"]), ("Termination", record["reason"])]
        pgn.write(format_game(tags, record["fen"], record["sans"], record["result"], record["reason"]))
        pgn.flush()
        done = sum(score.values())
        print(progress_line(done, args.games, score["W"], score["D"], score["L"], sprt), flush=True)
        if sprt and decided is None:
            llr, decision = sprt.decision(score["W"], score["D"], score["L"])
            if decision:
                decided = (decision, done, llr)
                stop.set()
                say(f"match: SPRT {decision} after {done} games (LLR {llr:+.2f}); "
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
                say(f"match: {error}; no new games")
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
        say("match: interrupted")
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
        say(sprt.report_line(score["W"], score["D"], score["L"], decided))
    if total:
        say(f"Time: {wall:.0f}s for {total} game{'s' if total > 1 else ''}, {concurrency} at a time: "
            f"{wall / total:.1f}s a game ({statistics.mean(game_seconds):.1f}s each on average)")
    for i in range(2):
        side = [slot.engines[i] for slot in slots]
        e = side[0]
        st = Stats()
        for slot in slots:
            st.add(slot.stats[e.label])
        status = ", ".join(str(statuses[x]) for x in side)
        say(f"{e.name} ({e.label}): {st.moves} moves, started {sum(x.starts for x in side)} time(s), "
            f"exit status after quit: {status}")
        if st.thinks and (args.movetime or args.depth):
            say(f"  go -> move: mean {statistics.mean(st.thinks) * 1000:.0f} ms, median "
                f"{statistics.median(st.thinks) * 1000:.0f} ms, longest {max(st.thinks) * 1000:.0f} ms")
            if args.movetime:
                say(f"  moves past the movetime of {args.movetime} ms: {st.over}"
                    + (f", by {-st.lowest_left[0] * 1000:.1f} ms at most (game {st.lowest_left[1]}, "
                       f"ply {st.lowest_left[2]})" if st.over else ""))
        elif st.thinks:
            say(f"  go -> move: mean {statistics.mean(st.thinks) * 1000:.0f} ms, median "
                f"{statistics.median(st.thinks) * 1000:.0f} ms, longest {st.longest[0] * 1000:.0f} ms "
                f"(clock {st.longest[1]:.2f}s, game {st.longest[2]}, ply {st.longest[3]})")
            say(f"  lowest clock left after a move: {st.lowest_left[0]:.3f}s "
                f"(game {st.lowest_left[1]}, ply {st.lowest_left[2]})")
        say(f"  illegal moves / crashes / hangs / time losses / refusals / false claims: {len(st.faults) or 'none'}")
        bad_pvs = sorted((b for x in side for b in x.bad_pvs), key=lambda b: b[:2])
        if bad_pvs:
            say(f"  {len(bad_pvs)} info pv / ponder line(s) with an illegal move, first ones:")
            for number, ply, reason, text in bad_pvs[:5]:
                say(f"    game {number}, ply {ply}: {reason}: {text}")
        elif e.protocol == "uci":
            say("  info pv lines and ponder moves: all legal")
        for number, kind, detail in st.faults:
            say(f"    game {number}: {kind}: {detail}")
        notes = sorted((n for x in side for n in x.notes), key=lambda n: n[0])
        if notes:
            distinct = {}
            for number, text in notes:
                distinct.setdefault(text, []).append(number)
            say(f"  {len(notes)} info string / other line(s) during games, {len(distinct)} different:")
            for text, games in list(distinct.items())[:8]:
                say(f"    {len(games)}x (first in game {games[0]}): {text}")
    for error in errors:
        say(f"Stopped: {error}")
    pgn.close()
    for slot in slots:
        slot.log.file.close()
    with open(os.path.join(out, "report.txt"), "w") as f:
        f.write("\n".join(report) + "\n")
    print(f"match: files in {out}")
    if errors or interrupted:
        return 2
    first_faults = any(slot.stats["engine1"].faults for slot in slots)
    return 1 if first_faults or any(statuses[slot.engines[0]] not in (0, None) for slot in slots) else 0


if __name__ == "__main__":
    sys.exit(main())
