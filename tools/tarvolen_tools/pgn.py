"""Game scores in PGN: reading them (the tags, the moves, the depth xboard
notes after each move, the result and the reason for it) and writing the
games the match runner plays."""
import re

from .rules import Position, START_FEN

RESULTS = ("1-0", "0-1", "1/2-1/2", "*")

# xboard's comment after an engine's move: "{+0.25/17 0.6}", score/depth time.
DEPTH_COMMENT = re.compile(r"\{\s*[+-]?\d+(?:\.\d+)?/(\d+)\b")

# How a game ended abnormally, read from the reason.  Order matters: a false
# illegal-move claim is a claim, not an illegal move.
ABNORMAL = [
    ("false claim", re.compile(r"false .*claim", re.I)),
    ("illegal move", re.compile(r"illegal|invalid move|forfeit", re.I)),
    ("crash", re.compile(r"exited|exits|crash|died|terminat|does not react|unexpected|error (writing|reading)", re.I)),
    ("time forfeit", re.compile(r"flag fell|on time|time forfeit|lost on time", re.I)),
    ("hang", re.compile(r"\bhangs\b", re.I)),
]


def parse_pgn(text):
    """The games of a PGN text: dicts of tags, result, plies, reason (the
    comment right before the result), moves as written, depths (xboard's
    "{score/depth time}" after each move, None for a move without one) and
    first_ply (0 from the initial position)."""
    games = []
    for chunk in re.split(r"(?m)^(?=\[Event )", text):
        if not chunk.strip().startswith("[Event"):
            continue
        tags = dict(re.findall(r'(?m)^\[(\w+) "([^"]*)"\]', chunk))
        body = re.sub(r'(?m)^\[\w+ "[^"]*"\]\s*$', "", chunk)
        comments = list(re.finditer(r"\{([^}]*)\}", body))
        # One walk over the movetext: the moves, the depth noted after each
        # and the result; variations and NAGs are skipped.
        moves, depths, result = [], [], tags.get("Result", "*")
        for token in re.findall(r"\{[^}]*\}|\([^)]*\)|[^\s{(]+", body):
            if token.startswith("{"):
                m = DEPTH_COMMENT.match(token)
                if m and depths and depths[-1] is None:
                    depths[-1] = int(m.group(1))
            elif token in RESULTS:
                result = token
            elif not token.startswith(("(", "$")):
                move = re.sub(r"^\d+\.+", "", token)
                if move:
                    moves.append(move)
                    depths.append(None)
        reason = ""
        if comments:
            last = comments[-1]
            # The comment before the result is the reason for the end, unless
            # it is the last move's score/depth (a game cut off).
            if body[last.end():].split() in ([], [result]) and not DEPTH_COMMENT.match(last.group(0)):
                reason = " ".join(last.group(1).split())
        games.append({"tags": tags, "result": result, "plies": len(moves), "reason": reason,
                      "moves": moves, "depths": depths, "first_ply": first_ply(tags)})
    return games


def read_pgn(path):
    """The games of a PGN file; none when it cannot be read."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return parse_pgn(f.read())
    except OSError:
        return []


def first_ply(tags):
    """The ply the game's first move is: 0 from the initial position, else
    from the FEN tag's move number and side to move."""
    fields = tags.get("FEN", "").split()
    if len(fields) < 6 or not fields[5].isdigit():
        return 0
    return 2 * (int(fields[5]) - 1) + (fields[1] == "b")


def classify(reason):
    """The kind of fault a game's reason names (illegal move, crash, time
    forfeit, false claim, hang), or None for a game that ended well."""
    for kind, pattern in ABNORMAL:
        if pattern.search(reason):
            return kind
    return None


def loser(result):
    return {"1-0": "Black", "0-1": "White"}.get(result)


def format_game(tags, fen, sans, result, reason):
    """A game as PGN text: the tags in the order given (SetUp and FEN added
    for a game that does not start from the initial position), the moves in
    SAN with their numbers, the reason as the comment before the result."""
    lines = []
    for key, value in tags:
        lines.append(f'[{key} "{value}"]')
        if key == "Result" and fen != START_FEN:
            lines += ['[SetUp "1"]', f'[FEN "{fen}"]']
    start = Position(fen)
    black_first = not start.white_to_move
    words = []
    for i, san in enumerate(sans):
        ply = i + black_first  # plies from White's move of the first move number
        move_number = start.fullmove + ply // 2
        if ply % 2 == 0:
            words.append(f"{move_number}. {san}")
        else:
            words.append(f"{move_number}... {san}" if i == 0 else san)
    words.append(f"{{{reason}}} {result}" if reason else result)
    text, line = "\n".join(lines) + "\n\n", ""
    for w in words:
        if line and len(line) + len(w) + 1 > 79:
            text += line.rstrip() + "\n"
            line = ""
        line += w + " "
    return text + line.rstrip() + "\n\n"
