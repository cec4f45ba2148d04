#!/usr/bin/env python3
"""Plays a match between two UCI engines through pipes and checks them.

Usage:
  uci-match.py ENGINE1 ENGINE2 [--games 20] [--time 10] [--inc 0.1]
               [--option1 NAME=VALUE ...] [--option2 NAME=VALUE ...]
               [--cwd1 DIR] [--cwd2 DIR] [--out DIR] [--max-plies 400]
  uci-match.py --self-test

ENGINE1 and ENGINE2 are commands (split like a shell would, e.g.
"build/tarvolen" or "/usr/games/stockfish").  ENGINE1 is the engine under
test: it has White in the odd games.  Games start from a table of balanced
openings, each played twice with the colours swapped, on a clock of --time
seconds plus --inc seconds a move, sent as "go wtime btime winc binc".

Every move is checked here against the rules: an illegal move, a "go" not
answered within the clock (time loss) or not at all (hang: "stop" is sent,
then the engine is killed), and an engine whose output closes (crash) lose the
game for that engine; a crashed or hung engine is started anew for the next
game.  Mate, stalemate, the fifty-move rule, threefold repetition and
insufficient material end the game; --max-plies ends it as a draw.  The
time of each move is measured from writing "go" to reading "bestmove".

Left in --out (default a new /tmp/uci-match.XXXXXX): games.pgn, match.log
(every line both ways with its time), ENGINE stderr files, report.txt.
Exit status: 0 when ENGINE1 had no illegal move, crash, hang or time loss,
1 when it had any, 2 when the match could not be played.

--self-test checks the move generator (perft counts of known positions) and
the game-end rules, and exits 0 when all agree.
"""
import argparse
import os
import queue
import shlex
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# ---------------------------------------------------------------------------
# Rules

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
FILES = "abcdefgh"
KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
DIAGONALS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]
LINES = [(1, 0), (-1, 0), (0, 1), (0, -1)]


def square_name(square):
    return FILES[square % 8] + str(square // 8 + 1)


def square_index(name):
    return FILES.index(name[0]) + 8 * (int(name[1]) - 1)


def step(square, df, dr):
    """The square df files and dr ranks away, or None off the board."""
    f, r = square % 8 + df, square // 8 + dr
    return f + 8 * r if 0 <= f < 8 and 0 <= r < 8 else None


def white(piece):
    return piece.isupper()


class Board:
    """A position: squares a1=0 .. h8=63 holding '.', 'PNBRQK' (White) or 'pnbrqk'."""

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        if len(fields) < 2:
            raise ValueError(f"not a FEN: {fen}")
        rows = fields[0].split("/")
        if len(rows) != 8:
            raise ValueError(f"not eight rows: {fen}")
        self.squares = ["."] * 64
        for row_index, row in enumerate(rows):
            rank = 7 - row_index
            file = 0
            for c in row:
                if c.isdigit():
                    file += int(c)
                elif c in "PNBRQKpnbrqk" and file < 8:
                    self.squares[file + 8 * rank] = c
                    file += 1
                else:
                    raise ValueError(f"bad row {row}: {fen}")
            if file != 8:
                raise ValueError(f"row {row} is not eight squares: {fen}")
        if self.squares.count("K") != 1 or self.squares.count("k") != 1:
            raise ValueError(f"not one king each: {fen}")
        self.white_to_move = fields[1] == "w"
        self.castling = set(fields[2]) - {"-"} if len(fields) > 2 else set()
        self.ep = square_index(fields[3]) if len(fields) > 3 and fields[3] != "-" else None
        self.halfmoves = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1

    def copy(self):
        other = Board.__new__(Board)
        other.squares = self.squares[:]
        other.white_to_move = self.white_to_move
        other.castling = set(self.castling)
        other.ep = self.ep
        other.halfmoves = self.halfmoves
        other.fullmove = self.fullmove
        return other

    def king(self, is_white):
        return self.squares.index("K" if is_white else "k")

    def attacked(self, square, by_white):
        """Whether a piece of that colour attacks the square."""
        s = self.squares
        pawn, knight, king = ("P", "N", "K") if by_white else ("p", "n", "k")
        bishop_queen = ("B", "Q") if by_white else ("b", "q")
        rook_queen = ("R", "Q") if by_white else ("r", "q")
        back = -1 if by_white else 1  # a pawn attacks from the rank behind the square
        for df in (-1, 1):
            t = step(square, df, back)
            if t is not None and s[t] == pawn:
                return True
        for df, dr in KNIGHT_STEPS:
            t = step(square, df, dr)
            if t is not None and s[t] == knight:
                return True
        for df, dr in KING_STEPS:
            t = step(square, df, dr)
            if t is not None and s[t] == king:
                return True
        for directions, attackers in ((DIAGONALS, bishop_queen), (LINES, rook_queen)):
            for df, dr in directions:
                t = step(square, df, dr)
                while t is not None:
                    if s[t] != ".":
                        if s[t] in attackers:
                            return True
                        break
                    t = step(t, df, dr)
        return False

    def in_check(self):
        return self.attacked(self.king(self.white_to_move), not self.white_to_move)

    def pseudo_moves(self):
        """(from, to, promotion letter or '') of the side to move, own king's safety unchecked."""
        s = self.squares
        us = self.white_to_move
        moves = []
        for sq in range(64):
            p = s[sq]
            if p == "." or white(p) != us:
                continue
            kind = p.upper()
            if kind == "P":
                forward = 1 if us else -1
                last_rank = 7 if us else 0
                first_rank = 1 if us else 6

                def add(to):
                    if to // 8 == last_rank:
                        moves.extend((sq, to, promo) for promo in "qrbn")
                    else:
                        moves.append((sq, to, ""))

                t = step(sq, 0, forward)
                if t is not None and s[t] == ".":
                    add(t)
                    t2 = step(t, 0, forward)
                    if sq // 8 == first_rank and s[t2] == ".":
                        moves.append((sq, t2, ""))
                for df in (-1, 1):
                    t = step(sq, df, forward)
                    if t is None:
                        continue
                    if (s[t] != "." and white(s[t]) != us) or t == self.ep:
                        add(t)
            elif kind in "NK":
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    t = step(sq, df, dr)
                    if t is not None and (s[t] == "." or white(s[t]) != us):
                        moves.append((sq, t, ""))
            else:
                directions = {"B": DIAGONALS, "R": LINES, "Q": DIAGONALS + LINES}[kind]
                for df, dr in directions:
                    t = step(sq, df, dr)
                    while t is not None:
                        if s[t] == ".":
                            moves.append((sq, t, ""))
                        else:
                            if white(s[t]) != us:
                                moves.append((sq, t, ""))
                            break
                        t = step(t, df, dr)
        # Castling: rights, an empty path, and no attacked square from the
        # king's start to its goal.
        rank = 0 if us else 56
        king, rook = ("K", "R") if us else ("k", "r")
        if s[rank + 4] == king:
            for right, rook_sq, empty, safe, goal in (
                    ("K" if us else "k", rank + 7, (5, 6), (4, 5, 6), rank + 6),
                    ("Q" if us else "q", rank + 0, (1, 2, 3), (4, 3, 2), rank + 2)):
                if right in self.castling and s[rook_sq] == rook and \
                        all(s[rank + f] == "." for f in empty) and \
                        not any(self.attacked(rank + f, not us) for f in safe):
                    moves.append((rank + 4, goal, ""))
        return moves

    def make(self, move):
        """Plays (from, to, promotion) without any check."""
        frm, to, promo = move
        s = self.squares
        piece = s[frm]
        captured = s[to]
        kind = piece.upper()
        us = self.white_to_move
        if kind == "P" and to == self.ep and captured == ".":
            s[to + (-8 if us else 8)] = "."
            captured = "p"
        if kind == "K" and abs(to - frm) == 2:
            rook_from, rook_to = (frm + 3, frm + 1) if to > frm else (frm - 4, frm - 1)
            s[rook_to], s[rook_from] = s[rook_from], "."
        s[to] = (promo.upper() if us else promo) if promo else piece
        s[frm] = "."
        self.ep = (frm + to) // 2 if kind == "P" and abs(to - frm) == 16 else None
        for corner, right in ((0, "Q"), (7, "K"), (56, "q"), (63, "k")):
            if frm == corner or to == corner:
                self.castling.discard(right)
        if kind == "K":
            self.castling -= {"K", "Q"} if us else {"k", "q"}
        self.halfmoves = 0 if kind == "P" or captured != "." else self.halfmoves + 1
        if not us:
            self.fullmove += 1
        self.white_to_move = not us

    def legal(self):
        """The legal moves as (from, to, promotion) tuples."""
        result = []
        us = self.white_to_move
        for move in self.pseudo_moves():
            after = self.copy()
            after.make(move)
            if not after.attacked(after.king(us), not us):
                result.append(move)
        return result

    def legal_uci(self):
        return {square_name(f) + square_name(t) + p: (f, t, p) for f, t, p in self.legal()}

    def key(self):
        """The position for repetitions: pieces, side, castling rights and an
        en-passant square only when a capture there is legal."""
        ep = None
        if self.ep is not None and any(t == self.ep and self.squares[f].upper() == "P" for f, t, _ in self.legal()):
            ep = self.ep
        return ("".join(self.squares), self.white_to_move, "".join(sorted(self.castling)), ep)

    def insufficient_material(self):
        """Neither side can mate: kings alone, one minor piece, or bishops all on one colour."""
        others = [(sq, p) for sq, p in enumerate(self.squares) if p not in ".Kk"]
        if any(p.upper() in "PRQ" for _, p in others):
            return False
        if len(others) <= 1:
            return True
        if any(p.upper() == "N" for _, p in others):
            return False
        return len({(sq % 8 + sq // 8) % 2 for sq, _ in others}) == 1

    def san(self, move):
        """The move in standard algebraic notation, with + or #."""
        frm, to, promo = move
        piece = self.squares[frm].upper()
        if piece == "K" and abs(to - frm) == 2:
            text = "O-O" if to > frm else "O-O-O"
        else:
            capture = self.squares[to] != "." or (piece == "P" and to == self.ep)
            if piece == "P":
                text = (FILES[frm % 8] + "x" if capture else "") + square_name(to)
                if promo:
                    text += "=" + promo.upper()
            else:
                rivals = [f for f, t, _ in self.legal() if t == to and f != frm and self.squares[f].upper() == piece]
                where = ""
                if rivals:
                    if all(f % 8 != frm % 8 for f in rivals):
                        where = FILES[frm % 8]
                    elif all(f // 8 != frm // 8 for f in rivals):
                        where = str(frm // 8 + 1)
                    else:
                        where = square_name(frm)
                text = piece + where + ("x" if capture else "") + square_name(to)
        after = self.copy()
        after.make(move)
        if after.in_check():
            text += "#" if not after.legal() else "+"
        return text


class Game:
    """A game from a starting position: the moves played and the positions seen."""

    def __init__(self, fen=START_FEN):
        self.start_fen = fen
        self.board = Board(fen)
        self.moves = []   # UCI texts
        self.sans = []
        self.seen = {self.board.key(): 1}

    def play(self, uci):
        """Plays a UCI move; False when it is not legal here."""
        move = self.board.legal_uci().get(uci)
        if move is None:
            return False
        self.sans.append(self.board.san(move))
        self.board.make(move)
        self.moves.append(uci)
        key = self.board.key()
        self.seen[key] = self.seen.get(key, 0) + 1
        return True

    def outcome(self):
        """(result, reason) when the rules end the game here, else None."""
        b = self.board
        if not b.legal():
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


def perft(board, depth):
    moves = board.legal()
    if depth == 1:
        return len(moves)
    total = 0
    for move in moves:
        after = board.copy()
        after.make(move)
        total += perft(after, depth - 1)
    return total


# Known counts: castling, en passant, promotions and pins all appear in them.
PERFT_CASES = [
    (START_FEN, 3, 8902),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486),
]

# (start, moves, expected outcome after them, or None for a game that goes on)
END_CASES = [
    (START_FEN, "f2f3 e7e5 g2g4 d8h4", ("0-1", "checkmate")),
    ("7k/8/6Q1/8/8/8/8/K7 w - - 0 1", "g6e6", None),
    ("7k/8/5Q2/8/8/8/8/K7 w - - 0 1", "f6f7", ("1/2-1/2", "stalemate")),
    ("7k/8/8/8/8/8/1q6/K7 w - - 0 1", "a1b2", ("1/2-1/2", "insufficient material")),
    ("7k/8/8/8/8/8/1n6/K6B w - - 0 1", "a1b2", ("1/2-1/2", "insufficient material")),
    # Bishops on one colour cannot mate; on both colours they can.
    ("7k/8/8/8/8/3b4/8/K6B w - - 0 1", "a1a2", ("1/2-1/2", "insufficient material")),
    ("7k/8/8/8/8/2b5/8/K6B w - - 0 1", "a1b1", None),
    ("7k/8/8/8/8/8/8/KN5N w - - 0 1", "a1b2", None),
    ("7k/8/8/8/8/8/8/K6R w - - 99 80", "h1h2", ("1/2-1/2", "fifty-move rule")),
    ("7k/8/8/8/8/8/8/K6R w - - 98 80", "h1h2", None),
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


def self_test():
    failures = 0
    for fen, depth, expected in PERFT_CASES:
        got = perft(Board(fen), depth)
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
    for fen, line, expected in LINE_CASES:
        got = first_illegal(Board(fen), line.split())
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
    total = len(PERFT_CASES) + len(END_CASES) + len(ILLEGAL_CASES) + len(LINE_CASES) + 1
    print(f"{total - failures} passed, {failures} failed")
    return 0 if failures == 0 else 1


# ---------------------------------------------------------------------------
# Engines

class EngineDied(Exception):
    pass


class EngineSilent(Exception):
    pass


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
        self.log = log
        self.name = label
        self.proc = None
        self.starts = 0
        self.start_lines = []   # lines before the first "id"/"option"/"uciok" at the last start
        self.notes = []         # info strings and lines that are no UCI, with the game
        self.pvs = []           # the "pv" moves of the info lines since the last "go"
        self.bad_pvs = []       # (game, ply, reason, line): lines naming a move not legal there
        self.game = 0

    def start(self):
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
                self.name = line[8:].strip()
            if word in ("id", "option", "uciok"):
                handshake = True
            elif not handshake:
                self.start_lines.append(line)
            return line == "uciok"

        self.wait(uciok, 10.0, quiet=True)
        for option in self.options:
            name, _, value = option.partition("=")
            self.send(f"setoption name {name.strip()} value {value.strip()}")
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


class Stats:
    def __init__(self):
        self.moves = 0
        self.thinks = []            # seconds from "go" to "bestmove"
        self.lowest_left = None     # (seconds left after a move, game, ply)
        self.longest = None         # (seconds, clock it had, game, ply)
        self.faults = []            # (game, kind, detail)


def play_game(number, game, engines, white_index, args, log, stats):
    """Plays the game on from its opening; returns (result, reason)."""
    clocks = [args.time, args.time]  # White's and Black's, in seconds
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
        go = engine.send(f"go wtime {max(1, round(clocks[0] * 1000))} btime {max(1, round(clocks[1] * 1000))} "
                         f"winc {inc_ms} binc {inc_ms}")
        clock = clocks[mover]
        try:
            stamp, answer = engine.wait(lambda l: l.startswith("bestmove"), clock + args.hang_grace)
        except EngineSilent:
            st.faults.append((number, "hang", f"no bestmove {clock + args.hang_grace:.1f}s after go "
                                              f"(clock {clock:.2f}s) at ply {len(game.moves)}"))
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
        if left < 0:
            st.faults.append((number, "time loss", f"{elapsed:.3f}s on a clock of {clock:.3f}s "
                                                   f"at ply {len(game.moves)}"))
            return loses, f"{engine.name} lost on time"
        clocks[mover] = left + args.inc
        words = answer.split()
        move = words[1] if len(words) > 1 else ""
        # The lines shown to the GUI: each pv, and the move to ponder on after
        # the best one, must be legal moves in turn.
        for text in dict.fromkeys(engine.pvs):
            bad = first_illegal(game.board, text.split(" pv ", 1)[1].split())
            if bad:
                engine.bad_pvs.append((number, len(game.moves), f"pv move {bad} is not legal", text))
        if len(words) >= 4 and words[2] == "ponder":
            bad = first_illegal(game.board, [move, words[3]])
            if bad:
                engine.bad_pvs.append((number, len(game.moves), f"{bad} is not legal", answer))
        if not game.play(move):
            st.faults.append((number, "illegal move", f"\"{answer}\" after {game.position_command()}"))
            return loses, f"{engine.name} played an illegal move {move}"


def first_illegal(board, moves):
    """The first of the moves that is not legal when they are played in turn, or None."""
    b = board.copy()
    for text in moves:
        move = b.legal_uci().get(text)
        if move is None:
            return text
        b.make(move)
    return None


def write_pgn(out, number, game_record, args):
    white, black, result, reason, opening, sans = game_record
    out.write(f'[Event "uci-match"]\n[Site "local"]\n[Round "{number}"]\n[White "{white}"]\n[Black "{black}"]\n'
              f'[Result "{result}"]\n[TimeControl "{args.time:g}+{args.inc:g}"]\n[Opening "{opening}"]\n'
              f'[Termination "{reason}"]\n\n')
    words = []
    for i, san in enumerate(sans):
        words.append(f"{i // 2 + 1}. {san}" if i % 2 == 0 else san)
    words.append(f"{{{reason}}} {result}")
    line = ""
    for w in words:
        if len(line) + len(w) + 1 > 79:
            out.write(line.rstrip() + "\n")
            line = ""
        line += w + " "
    out.write(line.rstrip() + "\n\n")
    out.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine1", nargs="?")
    parser.add_argument("engine2", nargs="?")
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--time", type=float, default=10.0, help="seconds on each clock at the start")
    parser.add_argument("--inc", type=float, default=0.1, help="seconds added after each move")
    parser.add_argument("--option1", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--option2", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--cwd1", help="ENGINE1's working folder (default: a new one in --out)")
    parser.add_argument("--cwd2", help="ENGINE2's working folder (default: a new one in --out)")
    parser.add_argument("--out", help="results folder (default: a new /tmp/uci-match.XXXXXX)")
    parser.add_argument("--max-plies", type=int, default=400, help="a draw after this many plies")
    parser.add_argument("--hang-grace", type=float, default=5.0,
                        help="seconds past the clock before a silent engine counts as hung")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.engine1 or not args.engine2:
        parser.error("two engine commands are needed")

    out = args.out or tempfile.mkdtemp(prefix="uci-match.")
    os.makedirs(out, exist_ok=True)
    log = Log(out)
    engines = []
    for label, command, cwd, options in (("engine1", args.engine1, args.cwd1, args.option1),
                                         ("engine2", args.engine2, args.cwd2, args.option2)):
        if cwd is None:
            cwd = os.path.join(out, label)
            os.makedirs(cwd, exist_ok=True)
        engines.append(Engine(label, command, cwd, options, log))
    try:
        for e in engines:
            e.start()
    except (EngineDied, EngineSilent, OSError) as error:
        print(f"uci-match: an engine did not start: {error}", file=sys.stderr)
        for e in engines:
            e.kill()
        return 2

    first, second = engines
    stats = {e.label: Stats() for e in engines}
    score = {"W": 0, "D": 0, "L": 0}
    report = []

    def say(text):
        print(text, flush=True)
        report.append(text)

    say(f"uci-match: {first.name} vs {second.name}, {args.games} games at {args.time:g}s + {args.inc:g}s, "
        f"results in {out}")
    for e in engines:
        say(f"  {e.label} {e.name}: {len(e.start_lines)} line(s) before the UCI handshake, options "
            f"{', '.join(e.options) or 'none'}")
    pgn = open(os.path.join(out, "games.pgn"), "w")
    for number in range(1, args.games + 1):
        opening = OPENINGS[((number - 1) // 2) % len(OPENINGS)]
        white_index = 0 if number % 2 == 1 else 1
        game = Game()
        for m in opening[1].split():
            if not game.play(m):
                raise SystemExit(f"opening {opening[0]}: illegal move {m}")
        try:
            result, reason = play_game(number, game, engines, white_index, args, log, stats)
        except (EngineDied, EngineSilent) as error:
            # Between moves (ucinewgame / isready): charge the engine that failed.
            culprit = next((e for e in engines if e.label in str(error)), first)
            kind = "crash" if isinstance(error, EngineDied) else "hang"
            stats[culprit.label].faults.append((number, kind, f"{error} outside a move"))
            culprit.kill()
            culprit.start()
            culprit_white = (culprit is engines[white_index])
            result, reason = ("0-1" if culprit_white else "1-0"), f"{culprit.name}: {error}"
        ours_white = white_index == 0
        if result == "1/2-1/2":
            outcome = "D"
        else:
            outcome = "W" if (result == "1-0") == ours_white else "L"
        score[outcome] += 1
        white, black = engines[white_index].name, engines[1 - white_index].name
        log.note(f"game {number} over: {result} {reason}")
        say(f"  game {number:2}: {first.name} {'White' if ours_white else 'Black'} {result:7} {outcome} "
            f"{reason} ({opening[0]})")
        write_pgn(pgn, number, (white, black, result, reason, opening[0], game.sans), args)

    statuses = [e.stop_process() for e in engines]
    total = score["W"] + score["D"] + score["L"]
    say(f"Score for {first.name}: +{score['W']} ={score['D']} -{score['L']}  => "
        f"{score['W'] + score['D'] / 2:g}/{total}")
    for e, status in zip(engines, statuses):
        st = stats[e.label]
        say(f"{e.name} ({e.label}): {st.moves} moves, started {e.starts} time(s), exit status after quit: {status}")
        if st.thinks:
            say(f"  go -> bestmove: mean {statistics.mean(st.thinks) * 1000:.0f} ms, median "
                f"{statistics.median(st.thinks) * 1000:.0f} ms, longest {st.longest[0] * 1000:.0f} ms "
                f"(clock {st.longest[1]:.2f}s, game {st.longest[2]}, ply {st.longest[3]})")
            say(f"  lowest clock left after a move: {st.lowest_left[0]:.3f}s "
                f"(game {st.lowest_left[1]}, ply {st.lowest_left[2]})")
        say(f"  illegal moves / crashes / hangs / time losses: {len(st.faults) or 'none'}")
        if e.bad_pvs:
            say(f"  {len(e.bad_pvs)} info pv / ponder line(s) with an illegal move, first ones:")
            for number, ply, reason, text in e.bad_pvs[:5]:
                say(f"    game {number}, ply {ply}: {reason}: {text}")
        else:
            say("  info pv lines and ponder moves: all legal")
        for number, kind, detail in st.faults:
            say(f"    game {number}: {kind}: {detail}")
        if e.notes:
            distinct = {}
            for number, text in e.notes:
                distinct.setdefault(text, []).append(number)
            say(f"  {len(e.notes)} info string / non-UCI line(s) during games, {len(distinct)} different:")
            for text, games in list(distinct.items())[:8]:
                say(f"    {len(games)}x (first in game {games[0]}): {text}")
    with open(os.path.join(out, "report.txt"), "w") as f:
        f.write("\n".join(report) + "\n")
    print(f"uci-match: files in {out}")
    return 1 if stats[first.label].faults or status_bad(statuses[0]) else 0


def status_bad(status):
    return status not in (0, None)


if __name__ == "__main__":
    sys.exit(main())
