#!/usr/bin/env python3
"""Tactics test: the share of a set of EPD positions the engine solves.

Usage:
  tactics.py [--engine PATH] [--search Classic|Strong] [--ms N]
             [--epd tools/wac.epd] [--first K] [--ids WAC.001,WAC.002]
             [--cwd DIR] [--out FILE]
  tactics.py --self-test

The engine (default build/tarvolen) is driven over UCI: after "uci" its book
is switched off ("setoption name OwnBook value false") and, when --search is
given, "setoption name Search value Classic|Strong" chooses its search; an
engine that refuses the Search option is noted in the summary, and for
--search Strong it is an error, since the figures would be another search's.
For each position it gets "ucinewgame" (the table cleared), "position fen"
and "go movetime N" (default 1000 ms), and its "bestmove" is judged against
the position's "bm" moves (solved when it is one of them) and "am" moves
(solved only when it is none of them).  The moves of the file are in SAN;
the rules of tools/tarvolen_tools/rules.py (the match runner's too) turn them into
coordinates.

A solved position also gets a solve time: the "time" of the first "info"
line whose pv starts with the chosen move and after which the pv's first move
never changed (taken from the clock here when the line has no "time").  It is
"-" when the last pv did not start with the chosen move.

Printed: one line per position (id, the engine's move in SAN, the expected
moves, solved yes/no, solve time, last depth), then a summary: solved count,
share in percent, the engine, the search choice, ms per position, total time.
--out writes the same report to a file as well.  The engine runs in --cwd
(default the current folder), where it reads its configuration file
TConfig.txt if there is one.

Faults are tool errors, reported apart from unsolved positions: the engine
crashing (it is started anew for the next position), no "bestmove" within
N ms + 5 s ("stop" is sent, then it is killed and started anew), or a move
that is not legal in the position.  Exit status: 0 when every position was
judged, 2 on any fault or when the test could not be run.

tools/wac.epd holds the 300 "Win at Chess" positions (Fred Reinfeld's book,
as EPD: ids WAC.001 .. WAC.300) in the revised form that also lists the other
moves that win (and, for WAC.274, a move to avoid), taken from the public file
wacnew.epd of github.com/fsmosca/chess-artist; the positions are the same as
in the older copies that give one move each.

--self-test checks the move generator (perft counts of known positions), the
SAN conversion on a table of cases (castling both ways, en passant,
promotions with and without capture, disambiguation by file, rank and both,
checks, mates, pinned pieces) and that every bm and am move of --epd is
exactly one legal move, written as this tool writes it.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.engines import EngineDied, EngineSilent, UciEngine  # noqa: E402
from tarvolen_tools.rules import PERFT_CASES, Position, SanError, perft  # noqa: E402

# ---------------------------------------------------------------------------
# EPD

class EpdRecord:
    def __init__(self, line_number, fen, ops):
        self.line_number = line_number
        self.fen = fen  # four fields
        self.ops = ops  # name -> list of operands
        self.id = (ops.get("id") or [f"line{line_number}"])[0]
        self.bm = ops.get("bm", [])
        self.am = ops.get("am", [])


def split_operations(text):
    """Operations "name operand ...;" with quoted operands kept whole."""
    ops, tokens, current, quoted = {}, [], "", False
    for c in text + ";":
        if quoted:
            if c == '"':
                quoted = False
                tokens.append(current)
                current = None
            else:
                current += c
        elif c == '"':
            quoted, current = True, ""
        elif c == ";" or c.isspace():
            if current:
                tokens.append(current)
            current = ""
            if c == ";" and tokens:
                ops[tokens[0]] = tokens[1:]
                tokens = []
        else:
            current = (current or "") + c
    if quoted:
        raise ValueError("unterminated quote")
    return ops


def read_epd(path):
    records = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split(None, 4)
            if len(fields) < 4:
                raise ValueError(f"{path}:{number}: fewer than four FEN fields")
            fen = " ".join(fields[:4])
            try:
                Position(fen)
                ops = split_operations(fields[4] if len(fields) > 4 else "")
            except ValueError as e:
                raise ValueError(f"{path}:{number}: {e}") from None
            records.append(EpdRecord(number, fen, ops))
    return records


def is_solved(move, bm, am):
    """Solved: one of the bm moves (when there are any) and none of the am moves."""
    return (not bm or move in bm) and move not in am


def expected_moves(record, pos, legal):
    """(bm moves, am moves) of a record as Move sets; SanError when one is bad."""
    return ({pos.parse_san(s, legal) for s in record.bm},
            {pos.parse_san(s, legal) for s in record.am})


# ---------------------------------------------------------------------------
# Engine over UCI

class EngineFault(Exception):
    pass


class Engine:
    """The engine over UCI (tools/tarvolen_tools/engines.py's UciEngine): its
    book off, the search chosen, every fault as EngineFault."""

    def __init__(self, path, cwd):
        self.path, self.cwd = path, cwd
        self.uci = None
        self.options = []  # the options it offers
        self.refused = []  # "info string" lines answering a setoption
        self.name = None

    def start(self, search=None):
        options = ["OwnBook=false"] + ([f"Search={search}"] if search else [])
        self.uci = UciEngine("engine", [self.path], self.cwd, options)
        try:
            self.uci.start()
        except (EngineDied, EngineSilent) as e:
            raise EngineFault(f"engine failed at its start: {e}") from None
        self.options, self.name = self.uci.offered, self.uci.id_name
        self.refused = [line[len("info string"):].strip() for _, line in self.uci.notes
                        if line.startswith("info string") and
                        ("unknown" in line or "refus" in line or "invalid" in line)]

    def send(self, text):
        try:
            self.uci.send(text)
        except EngineDied as e:
            raise EngineFault(f"engine crashed while writing ({e})") from None

    def read(self, deadline):
        """The next line, None at a deadline; EngineFault when the output closes."""
        try:
            item = self.uci.get(deadline - time.monotonic())
        except EngineDied as e:
            raise EngineFault(f"engine crashed ({e})") from None
        return None if item is None else item[1]

    def ready(self):
        try:
            self.uci.ready()
        except (EngineDied, EngineSilent) as e:
            raise EngineFault(f"no 'readyok': {e}") from None

    def stop(self):
        if self.uci is not None and self.uci.proc is not None:
            try:
                self.uci.send("stop")
            except EngineDied:
                pass
            self.uci.stop_process()
        self.uci = None


def parse_info(line):
    """(time ms or None, depth or None, first pv move or None) of an info line."""
    words = line.split()
    found = {"time": None, "depth": None}
    pv = None
    i = 1
    while i < len(words):
        w = words[i]
        if w in found and i + 1 < len(words):
            try:
                found[w] = int(words[i + 1])
            except ValueError:
                pass
            i += 2
        elif w == "pv":
            pv = words[i + 1] if i + 1 < len(words) else None
            break
        elif w == "string":
            break
        else:
            i += 1
    return found["time"], found["depth"], pv


def search_position(engine, record, ms):
    """(bestmove text, solve-time ms or None, last depth or None); EngineFault on a fault."""
    engine.send("ucinewgame")
    engine.send(f"position fen {record.fen} 0 1")
    engine.ready()
    engine.send(f"go movetime {ms}")
    started = time.monotonic()
    deadline = started + ms / 1000 + 5
    run_move, run_start, depth = None, None, None
    while True:
        line = engine.read(deadline)
        if line is None:
            raise EngineFault(f"no bestmove within {ms} ms + 5 s")
        words = line.split()
        if not words:
            continue
        if words[0] == "info":
            stamp, d, first = parse_info(line)
            if d is not None:
                depth = d
            if first is not None:
                if stamp is None:
                    stamp = int((time.monotonic() - started) * 1000)
                if first != run_move:
                    run_move, run_start = first, stamp
        elif words[0] == "bestmove":
            if len(words) < 2:
                raise EngineFault("bestmove without a move")
            best = words[1]
            return best, (run_start if run_move == best else None), depth


# ---------------------------------------------------------------------------
# Self-test

SAN_CASES = [
    # (FEN, SAN as written, coordinate move, SAN as this tool writes it)
    ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1", "O-O"),
    ("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1", "O-O-O"),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8", "O-O-O"),
    ("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", "e8g8", "O-O"),
    ("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "exf6", "e5f6", "exf6"),
    ("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", "exd6 e.p.", "e5d6", "exd6"),
    ("8/8/8/8/3pP3/8/8/4K2k b - e3 0 1", "dxe3", "d4e3", "dxe3"),
    ("8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8=Q", "e7e8q", "e8=Q"),
    ("8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8N", "e7e8n", "e8=N"),
    ("3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "exd8=Q", "e7d8q", "exd8=Q"),
    ("3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "exd8=R", "e7d8r", "exd8=R"),
    ("4k3/8/8/8/8/8/3p4/K3R3 b - - 0 1", "dxe1=Q+", "d2e1q", "dxe1=Q+"),
    ("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nbd2", "b1d2", "Nbd2"),
    ("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfd2", "f1d2", "Nfd2"),
    ("4k3/8/8/8/8/2N5/8/2N1K3 w - - 0 1", "N1e2", "c1e2", "N1e2"),
    ("4k3/8/8/8/8/2N5/8/2N1K3 w - - 0 1", "N3e2", "c3e2", "N3e2"),
    ("4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "Rad1", "a1d1", "Rad1"),
    ("4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "Rfd1", "f1d1", "Rfd1"),
    ("4k3/8/8/R7/8/8/8/R5K1 w - - 0 1", "R1a3", "a1a3", "R1a3"),
    ("4k3/8/8/R7/8/8/8/R5K1 w - - 0 1", "R5a3", "a5a3", "R5a3"),
    # three queens reach e1: file and rank both needed; with two, the file will do
    ("8/8/1k6/8/4Q2Q/8/8/K6Q w - - 0 1", "Qh4e1", "h4e1", "Qh4e1"),
    ("8/8/1k6/8/4Q2Q/8/8/K7 w - - 0 1", "Qh4e1", "h4e1", "Qhe1"),
    # the knight on e2 is pinned, so Nd4 needs no hint
    ("4k3/4r3/8/8/8/1N6/4N3/4K3 w - - 0 1", "Nd4", "b3d4", "Nd4"),
    ("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Bb5", "f1b5", "Bb5"),
    ("r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 2 3", "Qxf7#", "h5f7", "Qxf7#"),
    ("r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "Qxf7+!", "h5f7", "Qxf7#"),
    ("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "Qh5", "d1h5", "Qh5"),
    ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "Ra8#", "a1a8", "Ra8#"),
    ("6k1/6pp/8/8/8/8/8/R5K1 w - - 0 1", "Ra8+", "a1a8", "Ra8+"),
    ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e4", "e2e4", "e4"),
    ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e3!?", "e2e3", "e3"),
]

SAN_REFUSED = [
    # (FEN, SAN): each must be refused
    ("4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2"),                 # ambiguous
    ("4k3/8/8/8/8/8/8/R4RK1 w - - 0 1", "Rd1"),                  # ambiguous
    ("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "Nd4"),                # pinned knight
    ("4k3/8/8/8/8/8/8/4K2R w K - 0 1", "O-O-O"),                 # no such rook
    ("r3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "Nf3"),                # no knight
    ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "exd3"),                 # takes nothing
    ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e5"),                   # too far
    ("4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "O-O"),                  # through check
    ("4k3/8/8/R7/8/8/8/R5K1 w - - 0 1", "R5xa3"),                # takes nothing
    ("4k3/8/8/8/8/8/8/4K2R w K - 0 1", "Kg1"),                   # castling not so written
    ("8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e8"),                    # promotion piece missing
    ("4k3/8/8/8/8/8/8/4K3 w - - 0 1", "Zz9"),                    # not SAN
]

# The perft counts are tarvolen_tools.rules.PERFT_CASES, the match runner's too.


def self_test(epd_path):
    failures = []
    for fen, depth, expected in PERFT_CASES:
        got = perft(Position(fen), depth)
        if got != expected:
            failures.append(f"perft {depth} of {fen}: {got}, expected {expected}")
    for fen, written, coordinate, canonical in SAN_CASES:
        pos = Position(fen)
        try:
            move = pos.parse_san(written)
        except SanError as e:
            failures.append(f"{fen}: {e}")
            continue
        if move.uci() != coordinate:
            failures.append(f"{fen}: {written} -> {move.uci()}, expected {coordinate}")
        back = pos.parse_uci(coordinate)
        if back is None or pos.san(back) != canonical:
            failures.append(f"{fen}: {coordinate} -> {back and pos.san(back)}, expected {canonical}")
    for fen, written in SAN_REFUSED:
        try:
            move = Position(fen).parse_san(written)
            failures.append(f"{fen}: {written} was taken as {move.uci()}, should be refused")
        except SanError:
            pass
    for fen, text in [("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e5"),
                      ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e1e2x"),
                      ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "0000")]:
        if Position(fen).parse_uci(text) is not None:
            failures.append(f"{fen}: {text} was taken as a legal move")
    for bad in ["8/8/8/8/8/8/8/8 w - -", "4k3/8/8/8/8/8/8/4K3 x - -",
                "4k3/8/8/8/8/8/8/4K3/8 w - -", "4k3/9/8/8/8/8/8/4K3 w - -",
                "4k3/8/8/8/8/8/8/4K2R w - e3", "4k3/4R3/8/8/8/8/8/4K3 w - -",
                "P3k3/8/8/8/8/8/8/4K3 w - -"]:
        try:
            Position(bad)
            failures.append(f"{bad}: taken as a position")
        except ValueError:
            pass
    ops = split_operations('bm Qg6 Rxf7+; am e4; id "WAC 001; x"; c0 "a b";')
    if ops != {"bm": ["Qg6", "Rxf7+"], "am": ["e4"], "id": ["WAC 001; x"], "c0": ["a b"]}:
        failures.append(f"EPD operations read as {ops}")
    pos = Position("8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - - 0 1")
    for bm, am, played, expected in [("Rb6 Rg5+", "Rd6", "Rb6", True), ("Rb6 Rg5+", "Rd6", "Rg5+", True),
                                     ("Rb6 Rg5+", "Rd6", "Rd6", False), ("Rb6 Rg5+", "", "Rg7", False),
                                     ("", "Rd6", "Rg7", True), ("", "Rd6", "Rd6", False)]:
        got = is_solved(pos.parse_san(played), {pos.parse_san(m) for m in bm.split()},
                        {pos.parse_san(m) for m in am.split()})
        if got != expected:
            failures.append(f"bm {bm!r} am {am!r}: {played} judged {got}")
    info = "info depth 7 seldepth 16 score mate 2 nodes 20469 nps 1023450 time 20 hashfull 4 pv g3g6 e6f5"
    if parse_info(info) != (20, 7, "g3g6"):
        failures.append(f"info line read as {parse_info(info)}")

    checked = 0
    try:
        records = read_epd(epd_path)
    except (OSError, ValueError) as e:
        failures.append(str(e))
        records = []
    ids = [r.id for r in records]
    duplicates = sorted({i for i in ids if ids.count(i) > 1})
    if duplicates:
        failures.append(f"{epd_path}: ids more than once: {', '.join(duplicates)}")
    for r in records:
        if not r.bm and not r.am:
            failures.append(f"{r.id}: neither bm nor am")
        pos = Position(r.fen)
        legal = pos.legal_moves()
        for written in r.bm + r.am:
            try:
                move = pos.parse_san(written, legal)
            except SanError as e:
                failures.append(f"{r.id}: {e}")
                continue
            checked += 1
            mine = pos.san(move, legal)
            # the file's move must be written as here (a check sign may be left out)
            if written.rstrip("!?") not in (mine, mine.rstrip("+#")):
                failures.append(f"{r.id}: {written} is {mine} here")
    for f in failures:
        print("FAIL", f)
    print(f"self-test: {len(PERFT_CASES)} perft counts, {len(SAN_CASES)} SAN cases, "
          f"{len(SAN_REFUSED)} refusals, {len(records)} positions of {epd_path} "
          f"with {checked} bm/am moves: {'FAILED' if failures else 'all passed'}")
    return 1 if failures else 0


# ---------------------------------------------------------------------------
# The test

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Tactics test over UCI: the share of EPD positions solved.")
    parser.add_argument("--engine", default="build/tarvolen", help="engine binary (default build/tarvolen)")
    parser.add_argument("--search", choices=["Classic", "Strong"],
                        help="send 'setoption name Search value ...' (default: not sent)")
    parser.add_argument("--ms", type=int, default=1000, help="search time per position in ms (default 1000)")
    parser.add_argument("--epd", default=os.path.join(here, "wac.epd"), help="positions (default tools/wac.epd)")
    parser.add_argument("--first", type=int, help="only the first K positions (of --ids, if given)")
    parser.add_argument("--ids", help="only these ids, comma-separated (e.g. WAC.001,WAC.002)")
    parser.add_argument("--cwd", default=".", help="folder the engine runs in (default the current one)")
    parser.add_argument("--out", help="write the report to this file as well")
    parser.add_argument("--self-test", action="store_true", help="check the move conversion and the EPD file")
    args = parser.parse_args()

    if args.self_test:
        return self_test(args.epd)
    if args.ms <= 0:
        parser.error("--ms must be positive")

    try:
        records = read_epd(args.epd)
    except (OSError, ValueError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 2
    if args.ids:
        wanted = [i.strip() for i in args.ids.split(",") if i.strip()]
        by_id = {r.id: r for r in records}
        missing = [i for i in wanted if i not in by_id]
        if missing:
            print(f"error: not in {args.epd}: {', '.join(missing)}", file=sys.stderr)
            return 2
        records = [by_id[i] for i in wanted]
    if args.first is not None:
        records = records[:max(args.first, 0)]
    if not records:
        print("error: no positions chosen", file=sys.stderr)
        return 2

    # Every expected move must be read before the engine is started.
    prepared = []
    for r in records:
        pos = Position(r.fen)
        legal = pos.legal_moves()
        try:
            bm, am = expected_moves(r, pos, legal)
        except SanError as e:
            print(f"error: {r.id}: {e}", file=sys.stderr)
            return 2
        expected = " ".join((["bm"] + r.bm if r.bm else []) + (["am"] + r.am if r.am else []))
        prepared.append((r, pos, legal, bm, am, expected))

    engine_path = os.path.abspath(args.engine) if os.sep in args.engine else args.engine
    report_lines = []
    out = open(args.out, "w", encoding="utf-8") if args.out else None

    def say(text):
        print(text, flush=True)
        report_lines.append(text)
        if out:
            out.write(text + "\n")
            out.flush()

    engine = Engine(engine_path, os.path.abspath(args.cwd))
    search_note = "not chosen (engine default)"

    def start_engine():
        engine.start(args.search)

    try:
        start_engine()
    except EngineFault as e:
        print(f"error: {e}", file=sys.stderr)
        engine.stop()
        return 2
    if args.search:
        refused = [line for line in engine.refused if "Search" in line or args.search in line]
        listed = "Search" in engine.options
        if refused or not listed:
            why = refused[0] if refused else "the engine lists no Search option"
            if args.search != "Classic":
                print(f"error: Search={args.search} not taken: {why}", file=sys.stderr)
                engine.stop()
                return 2
            search_note = f"Classic (refused: {why}; the engine's only search ran)"
        else:
            search_note = args.search

    say(f"{'id':<9} {'engine':<9} {'expected':<24} {'solved':<6} {'time':>7} {'depth':>5}")
    solved = faults = 0
    begun = time.monotonic()
    for r, pos, legal, bm, am, expected in prepared:
        try:
            best, solve_ms, depth = search_position(engine, r, args.ms)
        except EngineFault as e:
            faults += 1
            say(f"{r.id:<9} FAULT: {e}")
            engine.stop()
            try:
                start_engine()
            except EngineFault as e2:
                say(f"FAULT: the engine could not be started again: {e2}")
                break
            continue
        move = pos.parse_uci(best, legal)
        if move is None:
            faults += 1
            say(f"{r.id:<9} FAULT: illegal move {best} (position {r.fen})")
            continue
        ok = is_solved(move, bm, am)
        solved += ok
        shown = "-" if not ok or solve_ms is None else f"{solve_ms} ms"
        say(f"{r.id:<9} {pos.san(move, legal):<9} {expected:<24} {'yes' if ok else 'no':<6} "
            f"{shown:>7} {depth if depth is not None else '-':>5}")
    engine.stop()
    total = len(prepared)
    elapsed = time.monotonic() - begun
    say("")
    say(f"solved: {solved}/{total} ({100.0 * solved / total:.1f}%)" + (f", faults: {faults}" if faults else ""))
    say(f"engine: {engine_path}" + (f" ({engine.name})" if engine.name else ""))
    say(f"search: {search_note}")
    say(f"time per position: {args.ms} ms; positions: {args.epd}; total time: {elapsed:.1f} s")
    if out:
        out.close()
    return 2 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
