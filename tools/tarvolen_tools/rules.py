"""The rules of chess for the tools that judge moves: one board for all of them.

The match runner (tools/match.py) checks every move and every pv line of a
game with it and ends the game by its rules; tactics.py reads the SAN moves
of an EPD file with it and judges the engine's move; the openings and PGN
modules read and write game scores with it.  It is written apart from the
engine and shares none of its code: it is the referee's check against the
engine's own move generator.

What is here: a position from FEN (checked: eight ranks of eight squares, one
king a side, no pawn on the first or last rank, the side not to move not in
check, an en-passant square on the rank a pawn passes over), the pseudo-legal
and legal moves, making a move, SAN written as a game score writes it and read
strictly, coordinate moves as UCI writes them, the key of a position for
repetitions, insufficient material, perft and the perft counts that check it,
and a game (the moves played, the positions seen, how it ends) with the check
of the lines an engine shows (pv and ponder moves).

Squares are 0x88: a1 = 0x00 .. h8 = 0x77, the rank in the high nibble and the
file in the low one.  A step off any edge of the board sets a bit of 0x88
(below a1 too: Python's negative numbers have those bits set), so one test
catches every step that leaves the board.  Pieces are "PNBRQK" (White) and
"pnbrqk" (Black), an empty square None.
"""
import re
from typing import NamedTuple

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
FILES = "abcdefgh"
SQUARES = tuple(16 * rank + file for rank in range(8) for file in range(8))
KNIGHT = (33, 31, 18, 14, -14, -18, -31, -33)
KING = (1, -1, 16, -16, 15, 17, -15, -17)
BISHOP = (15, 17, -15, -17)
ROOK = (1, -1, 16, -16)
SLIDES = {"B": BISHOP, "R": ROOK, "Q": BISHOP + ROOK, "b": BISHOP, "r": ROOK, "q": BISHOP + ROOK}
PROMOTIONS = "qrbn"
PIECES = {True: frozenset("PNBRQK"), False: frozenset("pnbrqk")}  # by "is White"

# What a side attacks with: (pawn, knight, king, bishop or queen, rook or
# queen, the steps from an attacked square back to the pawns that attack it).
ATTACKERS = {True: ("P", "N", "K", ("B", "Q"), ("R", "Q"), (-15, -17)),
             False: ("p", "n", "k", ("b", "q"), ("r", "q"), (15, 17))}

# The castling rights a move gives up when it leaves or lands on a square:
# the king's and the rooks' home squares.
RIGHTS_LOST = {0x04: "KQ", 0x74: "kq", 0x00: "Q", 0x07: "K", 0x70: "q", 0x77: "k"}


def square_name(sq):
    return FILES[sq & 7] + str((sq >> 4) + 1)


def parse_square(name):
    if len(name) != 2 or name[0] not in FILES or name[1] not in "12345678":
        raise ValueError(f"not a square: {name!r}")
    return FILES.index(name[0]) + 16 * (int(name[1]) - 1)


class Move(NamedTuple):
    """A move from-to, with the promotion piece in lower case ("" for none)."""

    frm: int
    to: int
    promo: str = ""

    def __repr__(self):
        return self.uci()

    def uci(self):
        return square_name(self.frm) + square_name(self.to) + self.promo


class SanError(ValueError):
    pass


class Position:
    """A position: board (128 entries), white_to_move, castling (the rights as
    "KQkq" letters in that order), ep (the square a pawn has just passed over,
    or None), halfmoves (for the fifty-move rule) and fullmove."""

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        if len(fields) < 4:
            raise ValueError(f"a FEN needs at least four fields: {fen!r}")
        placement, side, castling, ep = fields[:4]
        self.board = [None] * 128
        ranks = placement.split("/")
        if len(ranks) != 8:
            raise ValueError(f"not eight ranks: {fen!r}")
        for i, row in enumerate(ranks):
            rank, file = 7 - i, 0
            for c in row:
                if c in "12345678":
                    file += int(c)
                elif c in "PNBRQKpnbrqk":
                    if file > 7:
                        raise ValueError(f"rank {row!r} is too long: {fen!r}")
                    self.board[16 * rank + file] = c
                    file += 1
                else:
                    raise ValueError(f"bad character {c!r} in {fen!r}")
            if file != 8:
                raise ValueError(f"rank {row!r} is not eight squares: {fen!r}")
        pieces = [p for p in self.board if p]
        if pieces.count("K") != 1 or pieces.count("k") != 1:
            raise ValueError(f"not one king a side: {fen!r}")
        if any(self.board[sq] in ("P", "p") for sq in SQUARES if (sq >> 4) in (0, 7)):
            raise ValueError(f"pawn on the first or last rank: {fen!r}")
        if side not in ("w", "b"):
            raise ValueError(f"side to move must be w or b: {fen!r}")
        self.white_to_move = side == "w"
        if castling != "-" and (not set(castling) <= set("KQkq") or len(set(castling)) != len(castling)):
            raise ValueError(f"bad castling field: {fen!r}")
        # A right without its king and rook at home is dropped.  From then on
        # a right stands for king and rook at home: a move that leaves or
        # lands on one of their squares takes the right away (make).
        homes = {"K": (0x04, "K", 0x07, "R"), "Q": (0x04, "K", 0x00, "R"),
                 "k": (0x74, "k", 0x77, "r"), "q": (0x74, "k", 0x70, "r")}
        self.castling = "".join(c for c in "KQkq" if c in castling
                                and self.board[homes[c][0]] == homes[c][1]
                                and self.board[homes[c][2]] == homes[c][3])
        if ep == "-":
            self.ep = None
        else:
            self.ep = parse_square(ep)
            if (self.ep >> 4) != (5 if self.white_to_move else 2):
                raise ValueError(f"en passant square on the wrong rank: {fen!r}")
        try:
            self.halfmoves = int(fields[4]) if len(fields) > 4 else 0
            self.fullmove = int(fields[5]) if len(fields) > 5 else 1
        except ValueError:
            raise ValueError(f"the move counts are not numbers: {fen!r}") from None
        if self.attacked(self.king(not self.white_to_move), self.white_to_move):
            raise ValueError(f"the side not to move is in check: {fen!r}")

    def copy(self):
        p = Position.__new__(Position)
        p.board = self.board[:]
        p.white_to_move, p.castling, p.ep = self.white_to_move, self.castling, self.ep
        p.halfmoves, p.fullmove = self.halfmoves, self.fullmove
        return p

    def king(self, white):
        return self.board.index("K" if white else "k")

    def attacked(self, sq, by_white):
        """Whether a piece of that colour attacks square sq."""
        b = self.board
        pawn, knight, king, diagonal, line, pawn_steps = ATTACKERS[by_white]
        for d in pawn_steps:
            s = sq + d
            if not s & 0x88 and b[s] == pawn:
                return True
        for d in KNIGHT:
            s = sq + d
            if not s & 0x88 and b[s] == knight:
                return True
        for d in KING:
            s = sq + d
            if not s & 0x88 and b[s] == king:
                return True
        for steps, sliders in ((BISHOP, diagonal), (ROOK, line)):
            for d in steps:
                s = sq + d
                while not s & 0x88:
                    p = b[s]
                    if p:
                        if p in sliders:
                            return True
                        break
                    s += d
        return False

    def in_check(self):
        return self.attacked(self.king(self.white_to_move), not self.white_to_move)

    def pseudo_moves(self):
        """The moves of the side to move, its own king's safety unchecked
        (except castling's: see below)."""
        b, white, ep = self.board, self.white_to_move, self.ep
        ours, theirs = PIECES[white], PIECES[not white]
        pawn, forward, start, last = ("P", 16, 1, 7) if white else ("p", -16, 6, 0)
        moves = []
        add = moves.append
        for sq in SQUARES:
            piece = b[sq]
            if piece not in ours:
                continue
            if piece == pawn:
                targets = []
                one = sq + forward
                if not b[one]:  # a pawn never stands on its last rank: one is on the board
                    targets.append(one)
                    if (sq >> 4) == start and not b[one + forward]:
                        add(Move(sq, one + forward))
                for to in (one - 1, one + 1):
                    if not to & 0x88 and (b[to] in theirs or to == ep):
                        targets.append(to)
                for to in targets:
                    if (to >> 4) == last:
                        moves.extend(Move(sq, to, p) for p in PROMOTIONS)
                    else:
                        add(Move(sq, to))
            elif piece in "NKnk":
                for d in (KNIGHT if piece in "Nn" else KING):
                    to = sq + d
                    if not to & 0x88 and b[to] not in ours:
                        add(Move(sq, to))
            else:
                for d in SLIDES[piece]:
                    to = sq + d
                    while not to & 0x88:
                        target = b[to]
                        if target is None:
                            add(Move(sq, to))
                        else:
                            if target in theirs:
                                add(Move(sq, to))
                            break
                        to += d
        # Castling: the right (so king and rook at home), empty squares
        # between them, and the king neither in nor passing through check;
        # check on the square it goes to is left to the legality test, as for
        # any king move.
        if self.castling:
            home = 0x04 if white else 0x74
            short, long_ = ("K", "Q") if white else ("k", "q")
            if not self.attacked(home, not white):
                if short in self.castling and not b[home + 1] and not b[home + 2] \
                        and not self.attacked(home + 1, not white):
                    add(Move(home, home + 2))
                if long_ in self.castling and not b[home - 1] and not b[home - 2] and not b[home - 3] \
                        and not self.attacked(home - 1, not white):
                    add(Move(home, home - 2))
        return moves

    def _safe(self, move, king):
        """Whether a pseudo-legal move leaves the mover's king (on square king
        before the move) out of check.  The move is tried on the board and
        taken back: no copy.  The rook of a castling move is left where it is:
        on its new square it could only block a line along the back rank, and
        such a line reaches the king's home square too, so that castling was
        not generated.  A promotion is tried with the pawn: whatever piece
        stands on the square, it blocks the same lines."""
        b = self.board
        frm, to = move.frm, move.to
        piece, taken = b[frm], b[to]
        b[to], b[frm] = piece, None
        passed = None
        if to == self.ep and piece in "Pp":
            passed = to - 16 if self.white_to_move else to + 16
            beside, b[passed] = b[passed], None
        safe = not self.attacked(to if piece in "Kk" else king, not self.white_to_move)
        b[frm], b[to] = piece, taken
        if passed is not None:
            b[passed] = beside
        return safe

    def pinned(self):
        """The squares of the pieces of the side to move that stand between
        their king and an enemy bishop, rook or queen on its line."""
        b, white = self.board, self.white_to_move
        king, ours = self.king(white), PIECES[white]
        _, _, _, diagonal, line, _ = ATTACKERS[not white]
        found = set()
        for steps, sliders in ((BISHOP, diagonal), (ROOK, line)):
            for d in steps:
                s, own = king + d, None
                while not s & 0x88:
                    p = b[s]
                    if p:
                        if own is None and p in ours:
                            own = s
                        else:
                            if own is not None and p in sliders:
                                found.add(own)
                            break
                    s += d
        return found

    def legal_moves(self):
        """The legal moves.  Out of check only a few moves can expose the
        king, and only they are tried: the king's own, a pinned piece's, and
        en passant (it takes a second pawn off the king's rank or line, which
        no pin shows)."""
        king = self.king(self.white_to_move)
        if self.attacked(king, not self.white_to_move):
            return [m for m in self.pseudo_moves() if self._safe(m, king)]
        pinned, ep = self.pinned(), self.ep
        return [m for m in self.pseudo_moves()
                if (m.frm != king and m.frm not in pinned and m.to != ep) or self._safe(m, king)]

    def legal_uci(self):
        """The legal moves by their UCI text."""
        return {m.uci(): m for m in self.legal_moves()}

    def legal_move(self, uci):
        """The Move of one UCI move when it is legal here, else None: what
        legal_uci().get(uci) gives, at the price of one king-safety test.
        The text must be exactly as UCI writes it (a promotion in lower case)."""
        move = _coordinates(uci)
        if move is None or move not in self.pseudo_moves():
            return None
        return move if self._safe(move, self.king(self.white_to_move)) else None

    def parse_uci(self, text, legal=None):
        """The legal move a coordinate move names, or None.  Read kindly:
        blanks around it and a promotion letter in upper case are taken."""
        legal = self.legal_moves() if legal is None else legal
        text = text.strip()
        move = _coordinates(text[:4] + text[4:].lower())
        return move if move is not None and move in legal else None

    def is_capture(self, move):
        return self.board[move.to] is not None or (
            self.board[move.frm] in ("P", "p") and move.to == self.ep)

    def make(self, move):
        """Plays a pseudo-legal move on this position, without any check."""
        b = self.board
        frm, to, promo = move
        piece = b[frm]
        kind = piece.upper()
        white = self.white_to_move
        capture = b[to] is not None
        if kind == "P" and to == self.ep:
            b[to - 16 if white else to + 16] = None
            capture = True
        if kind == "K" and abs(to - frm) == 2:
            rook_from, rook_to = (frm + 3, frm + 1) if to > frm else (frm - 4, frm - 1)
            b[rook_to], b[rook_from] = b[rook_from], None
        b[to] = (promo.upper() if white else promo) if promo else piece
        b[frm] = None
        self.ep = (frm + to) // 2 if kind == "P" and abs(to - frm) == 32 else None
        if self.castling and (frm in RIGHTS_LOST or to in RIGHTS_LOST):
            lost = RIGHTS_LOST.get(frm, "") + RIGHTS_LOST.get(to, "")
            self.castling = "".join(c for c in self.castling if c not in lost)
        self.halfmoves = 0 if kind == "P" or capture else self.halfmoves + 1
        if not white:
            self.fullmove += 1
        self.white_to_move = not white

    def play(self, move):
        """The position after a pseudo-legal move; this one stays as it is."""
        after = self.copy()
        after.make(move)
        return after

    def key(self):
        """The position for repetitions: pieces, side, castling rights and an
        en-passant square only when a capture there is legal (a pawn that
        merely passed a square no enemy pawn can take on changes nothing)."""
        ep = self.ep
        if ep is not None:
            pawn = "P" if self.white_to_move else "p"
            if not any(m.to == ep and self.board[m.frm] == pawn for m in self.legal_moves()):
                ep = None
        return (tuple(self.board), self.white_to_move, self.castling, ep)

    def insufficient_material(self):
        """Neither side can mate: kings alone, one minor piece, or bishops all on one colour."""
        others = [(sq, self.board[sq]) for sq in SQUARES if self.board[sq] not in (None, "K", "k")]
        if any(p in "PRQprq" for _, p in others):
            return False
        if len(others) <= 1:
            return True
        if any(p in "Nn" for _, p in others):
            return False
        return len({((sq & 7) + (sq >> 4)) % 2 for sq, _ in others}) == 1

    # -- notation -----------------------------------------------------------

    def san(self, move, legal=None):
        """Standard algebraic notation of a legal move, with + or #.  The
        origin is named only as far as needed: by file when that tells the
        rivals apart, else by rank, else both; a pinned rival is none."""
        legal = self.legal_moves() if legal is None else legal
        piece = self.board[move.frm].upper()
        if piece == "K" and abs(move.to - move.frm) == 2:
            text = "O-O" if move.to > move.frm else "O-O-O"
        elif piece == "P":
            text = FILES[move.frm & 7] + "x" if self.is_capture(move) else ""
            text += square_name(move.to)
            if move.promo:
                text += "=" + move.promo.upper()
        else:
            rivals = [m for m in legal if m.to == move.to and m.frm != move.frm
                      and self.board[m.frm] == self.board[move.frm]]
            hint = ""
            if rivals:
                if all((m.frm & 7) != (move.frm & 7) for m in rivals):
                    hint = FILES[move.frm & 7]
                elif all((m.frm >> 4) != (move.frm >> 4) for m in rivals):
                    hint = str((move.frm >> 4) + 1)
                else:
                    hint = square_name(move.frm)
            text = piece + hint + ("x" if self.is_capture(move) else "") + square_name(move.to)
        after = self.play(move)
        if after.in_check():
            text += "#" if not after.legal_moves() else "+"
        return text

    SAN_RE = re.compile(r"^([NBRQK])?([a-h])?([1-8])?(x|:)?([a-h][1-8])(?:=?([NBRQnbrq]))?$")

    def parse_san(self, text, legal=None):
        """The one legal move that SAN text names; SanError otherwise.

        Accepts the suffixes + # ! ? (dropped), "0-0" for "O-O", "e.p.", and
        a promotion with or without "=".  A capture sign on a move that takes
        nothing is refused; a capture written without "x" is accepted."""
        legal = self.legal_moves() if legal is None else legal
        core = text.strip()
        core = re.sub(r"[+#!?]+$", "", core)
        core = re.sub(r"\s*e\.p\.$", "", core)
        if core.replace("0", "O") in ("O-O", "O-O-O"):
            home = 0x04 if self.white_to_move else 0x74
            to = home + 2 if core.replace("0", "O") == "O-O" else home - 2
            found = [m for m in legal if m.frm == home and m.to == to
                     and self.board[home].upper() == "K"]
            if not found:
                raise SanError(f"{text}: castling is not legal here")
            return found[0]
        match = self.SAN_RE.match(core)
        if not match:
            raise SanError(f"{text}: not a SAN move")
        piece, file, rank, capture, to, promo = match.groups()
        piece = piece or "P"
        to = parse_square(to)
        promo = (promo or "").lower()
        found = []
        for m in legal:
            mover = self.board[m.frm].upper()
            if mover != piece or m.to != to or m.promo != promo:
                continue
            if file and FILES[m.frm & 7] != file:
                continue
            if rank and str((m.frm >> 4) + 1) != rank:
                continue
            if capture and not self.is_capture(m):
                continue
            if piece == "P" and not file and (m.frm & 7) != (to & 7):
                continue  # a pawn capture needs its file named
            if piece == "K" and abs(m.to - m.frm) == 2:
                continue  # castling is written O-O / O-O-O
            found.append(m)
        if not found:
            raise SanError(f"{text}: no such legal move")
        if len(found) > 1:
            raise SanError(f"{text}: ambiguous ({', '.join(m.uci() for m in found)})")
        return found[0]


COORDINATES_RE = re.compile(r"[a-h][1-8][a-h][1-8][qrbn]?")


def _coordinates(text):
    """The Move that a coordinate text names, legal or not, or None when the
    text is no move (a promotion letter must be lower case, as UCI has it)."""
    if not COORDINATES_RE.fullmatch(text):
        return None
    return Move(parse_square(text[0:2]), parse_square(text[2:4]), text[4:])


def perft(pos, depth):
    """The number of move sequences of that many plies from the position."""
    if depth == 0:
        return 1
    moves = pos.legal_moves()
    if depth == 1:
        return len(moves)
    return sum(perft(pos.play(m), depth - 1) for m in moves)


# Known perft counts: castling, en passant, promotions and pins all appear in
# them.  The tools' tests check the generator on this table.
PERFT_CASES = [
    (START_FEN, 3, 8902),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2, 2039),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2, 1486),
    ("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 2, 2079),
]


# ---------------------------------------------------------------------------
# Games: a game adds to the rules the moves played, the positions seen and
# how the game ends.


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
        """The UCI "position" command of the game so far."""
        head = "position startpos" if self.start_fen == START_FEN else f"position fen {self.start_fen}"
        return head + (" moves " + " ".join(self.moves) if self.moves else "")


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
