"""The openings a match starts from: a built-in table of ten balanced
openings, or the games of a PGN file (moves in coordinate notation or SAN, a
FEN tag where a game does not start from the initial position), each read
and checked by the rules as (name, start FEN, UCI moves)."""
import os
import re

from .pgn import parse_pgn
from .rules import Game, SanError, START_FEN

HERE = os.path.dirname(os.path.abspath(__file__))
# tools/openings.pgn: 100 balanced openings as move lists.
OPENINGS_PGN = os.path.join(os.path.dirname(HERE), "openings.pgn")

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


def builtin_openings():
    """The table above as (name, start FEN, UCI moves)."""
    return [(name, START_FEN, moves.split()) for name, moves in OPENINGS]


def start_position_only():
    """No opening: every game from the initial position (the engines' own books play)."""
    return [("initial position", START_FEN, [])]


def bare_san(text):
    """A SAN move without check marks and annotations, castling with letters."""
    return text.rstrip("+#!?").replace("0-0-0", "O-O-O").replace("0-0", "O-O")


def parse_openings(text):
    """The games of a PGN text as openings (name, start FEN, UCI moves); the
    moves may be in coordinate notation or SAN.  ValueError names the first
    game that is not legal chess."""
    openings = []
    for index, record in enumerate(parse_pgn(text), 1):
        tags = record["tags"]
        name = tags.get("Event", "").strip()
        if name in ("", "?"):
            name = f"opening {index}"
        fen = tags.get("FEN", START_FEN)
        try:
            game = Game(fen)
        except ValueError as error:
            raise ValueError(f"game {index} ({name}): {error}")
        for token in record["moves"]:
            legal = game.board.legal_uci()
            uci = token if token in legal else None
            if uci is None:
                # SAN, and in the form written here (check signs and 0-0
                # aside): "Ng1f3" for "Nf3" or "e8Q" for "e8=Q" is refused.
                moves = list(legal.values())
                try:
                    move = game.board.parse_san(token, moves)
                    if bare_san(game.board.san(move, moves)) == bare_san(token):
                        uci = move.uci()
                except SanError:
                    pass
            if uci is None or not game.play(uci):
                raise ValueError(f"game {index} ({name}): move {token} is not legal after "
                                 f"{' '.join(game.moves) or 'the start'}")
        openings.append((name, fen, game.moves))
    if not openings:
        raise ValueError("no games")
    return openings


def read_openings(path):
    """The openings of a PGN file; ValueError when it cannot be read or is not legal chess."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return parse_openings(f.read())
    except OSError as error:
        raise ValueError(f"openings file not readable: {error}")
    except ValueError as error:
        raise ValueError(f"openings file {path}: {error}")


def pgn_chunks(path):
    """The games of a PGN file as the text of each (for a file handed on to
    xboard a part at a time); ValueError when there are none."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as error:
        raise ValueError(f"openings file not readable: {error}")
    games = [chunk for chunk in re.split(r"(?m)^(?=\[Event )", text) if chunk.strip().startswith("[Event")]
    if not games:
        raise ValueError(f"no games in {path}")
    return games


def chunk_name(chunk, default):
    """The Event tag of one game's text."""
    return dict(re.findall(r'(?m)^\[(\w+) "([^"]*)"\]', chunk)).get("Event", default)
