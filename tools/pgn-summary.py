#!/usr/bin/env python3
"""Summarises an xboard match from its saved PGN and its debug file.

Usage: pgn-summary.py [--engine NAME] [--games N] [--xboard-status S]
                      [--polyglot-log POLYGLOT.log] GAMES.pgn [XBOARD.debug]
       pgn-summary.py --self-test

Prints the score from NAME's side (wins/draws/losses), one line per game, the
average game length, and every game that ended abnormally: an illegal move, an
engine that died, a time forfeit or a disputed (false) claim, naming the side
at fault.  From the debug file (NAME must be xboard's "first" engine) it adds
what the engine said that xboard may have taken as an error or a claim, moves
that came after a game had ended, engine restarts, the lowest clock xboard sent
NAME and the lowest NAME had left after one of its moves (xboard's clock at the
"time" before the move less the time until "move").

With --polyglot-log (NAME played in its UCI mode through polyglot, whose log
holds both sides) it adds the UCI side: how many lines the engine printed
before "uciok" at each start and that the handshake still completed, every
"go" against the clock it gave (longest think, lowest clock left at
"bestmove", a "go" never answered or answered after the clock ran out) and
engine lines that are no UCI.

Exit status: 0 all well, 1 NAME was at fault in some game, 2 the match is
incomplete (fewer games than --games, or xboard failed).
"""
import argparse
import re
import sys
import tempfile

RESULTS = ("1-0", "0-1", "1/2-1/2", "*")

# Order matters: a false illegal-move claim is a claim, not an illegal move.
ABNORMAL = [
    ("false claim", re.compile(r"false .*claim", re.I)),
    ("illegal move", re.compile(r"illegal|invalid move|forfeit", re.I)),
    ("crash", re.compile(r"exited|exits|crash|died|terminat|does not react|unexpected|error (writing|reading)", re.I)),
    ("time forfeit", re.compile(r"flag fell|on time|time forfeit|lost on time", re.I)),
]


def parse_pgn(text):
    games = []
    for chunk in re.split(r"(?m)^(?=\[Event )", text):
        if not chunk.strip().startswith("[Event"):
            continue
        tags = dict(re.findall(r'(?m)^\[(\w+) "([^"]*)"\]', chunk))
        body = re.sub(r'(?m)^\[\w+ "[^"]*"\]\s*$', "", chunk)
        comments = list(re.finditer(r"\{([^}]*)\}", body))
        # One walk over the movetext: the moves, the depth xboard noted after
        # each (None for a move without such a comment, an opening move) and
        # the result; variations and NAGs are skipped.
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
        # xboard writes the reason as the comment right before the result.
        reason = ""
        if comments:
            last = comments[-1]
            # The comment before the result is xboard's reason for the end,
            # unless it is the last move's score/depth (a game cut off).
            if body[last.end():].split() in ([], [result]) and not DEPTH_COMMENT.match(last.group(0)):
                reason = " ".join(last.group(1).split())
        games.append({"tags": tags, "result": result, "plies": len(moves), "reason": reason,
                      "moves": moves, "depths": depths, "first_ply": first_ply(tags)})
    return games


# xboard's comment after an engine's move: "{+0.25/17 0.6}", score/depth time.
DEPTH_COMMENT = re.compile(r"\{\s*[+-]?\d+(?:\.\d+)?/(\d+)\b")


def first_ply(tags):
    """The ply the game's first move is: 0 from the initial position, else
    from the FEN tag's move number and side to move."""
    fields = tags.get("FEN", "").split()
    if len(fields) < 6 or not fields[5].isdigit():
        return 0
    return 2 * (int(fields[5]) - 1) + (fields[1] == "b")


def classify(reason):
    for kind, pattern in ABNORMAL:
        if pattern.search(reason):
            return kind
    return None


def loser(result):
    return {"1-0": "Black", "0-1": "White"}.get(result)


def scan_debug(path, report):
    """Facts from xboard's debug file, where the engine under test is 'first'."""
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError as error:
        report.append(f"debug file not readable: {error}")
        return {}
    facts = {"starts": {"first": 0, "second": 0}, "late_moves": [], "suspicious": [], "claims": [],
             "xboard_errors": [], "features": [], "min_time": None, "min_left": None, "game_ends": [],
             "last_lines": lines[-15:]}
    game = 0
    clock_at = None  # (xboard's clock for NAME in hundredths, timestamp in ms) of the last "time"
    in_game = False
    first_start = None
    for number, line in enumerate(lines, 1):
        m = re.match(r"New game \((\d+)\)", line)
        if m:
            game = int(m.group(1))
            in_game = True
            continue
        m = re.match(r"GameEnds\((\d+), (.*), (\d+)\)$", line)
        if m and m.group(2) != "(null)":
            if in_game:
                facts["game_ends"].append((game, m.group(2), number))
            in_game = False
            continue
        if line.startswith("StartChildProcess"):
            # xboard starts the first engine before the second one.
            first_start = first_start or line
            facts["starts"]["first" if line == first_start else "second"] += 1
            continue
        if line.startswith("Ignoring extra move from first") and facts["late_moves"]:
            # A move that came before the pong of xboard's last ping: it
            # belonged to the game before and xboard dropped it.
            late_game, late_number, late_text = facts["late_moves"][-1]
            if late_number == number - 1:
                facts["late_moves"][-1] = (late_game, late_number, late_text + " (ignored by xboard: sent before "
                                           "the pong of its ping)")
            continue
        m = re.match(r"(\d+) ([<>])(first|second)\s*: ?(.*)$", line)
        if not m:
            if re.search(r"exited unexpectedly|Illegal move|Forfeit|False .*claim|flag fell|does not", line):
                facts["xboard_errors"].append((game, number, line))
            continue
        _, direction, who, text = m.groups()
        if who != "first":
            continue
        if direction == ">":
            t = re.match(r"time (-?\d+)", text)
            if t and in_game:
                value = int(t.group(1))
                if facts["min_time"] is None or value < facts["min_time"][0]:
                    facts["min_time"] = (value, game)
                clock_at = (value, int(_))
            if re.match(r"(accepted|rejected) ", text):
                facts["features"].append(text)
            continue
        # Lines from the engine under test.
        if re.match(r"move ", text) and not in_game:
            facts["late_moves"].append((game, number, text))
        if re.match(r"move ", text) and in_game and clock_at:
            left = clock_at[0] * 10 - (int(_) - clock_at[1])
            if facts["min_left"] is None or left < facts["min_left"][0]:
                facts["min_left"] = (left, game, number)
            clock_at = None
        if re.match(r"(1-0|0-1|1/2-1/2|resign|offer draw)", text):
            facts["claims"].append((game, number, text, in_game))
        if re.match(r"(Illegal move|Error|tellusererror|telluser|askuser)", text) or \
                re.search(r"not found|No such file|can't alloc|Permission denied|unknown host", text):
            facts["suspicious"].append((game, number, text))
    return facts


UCI_WORDS = ("id", "option", "uciok", "readyok", "bestmove", "info", "copyprotection", "registration")


def side_to_move(position):
    """'w' or 'b' after a UCI "position" command's text."""
    words = position.split()
    moves = words.index("moves") + 1 if "moves" in words else len(words)
    start = "w"
    if len(words) > 1 and words[1] == "fen" and len(words) > 3:
        start = words[3]
    played = len(words) - moves
    return start if played % 2 == 0 else ("b" if start == "w" else "w")


def report_polyglot(path, name):
    """The UCI traffic of NAME from polyglot's log; True when a "go" was late or unanswered."""
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError as error:
        print(f"polyglot log not readable: {error}")
        return False
    entry = re.compile(r"^(\d+\.\d+) (Adapter->Engine|Engine->Adapter): ?(.*)$")
    starts = []          # per engine start: [lines before uciok, uciok seen, ms from "uci" to "uciok"]
    handshake = False
    position = ""
    go = None            # (timestamp, own clock in ms or None, the go line)
    thinks = []          # (elapsed ms, own clock ms or None, go line)
    late = []
    unanswered = 0
    other = []
    quit_sent = False
    crashes = 0
    exits = []
    for line in lines:
        x = re.search(r"POLYGLOT Child exited with status (-?\d+)", line)
        if x:
            exits.append(int(x.group(1)))
        m = entry.match(line)
        if not m:
            continue
        stamp, direction, text = float(m.group(1)), m.group(2), m.group(3)
        if direction == "Adapter->Engine":
            if text == "quit":
                quit_sent = True
            if text == "uci":
                quit_sent = False
                starts.append([0, False, stamp])
                handshake = True
                if go:
                    unanswered += 1
                    go = None
            elif text.startswith("position "):
                position = text
            elif text.startswith("go"):
                if go:
                    unanswered += 1
                words = text.split()
                key = "wtime" if side_to_move(position) == "w" else "btime"
                own = int(words[words.index(key) + 1]) if key in words[:-1] else None
                go = (stamp, own, text)
            continue
        word = text.split()[0] if text.split() else ""
        if text == "EOF":
            # The engine's output closed: after "quit" as it should, else it died.
            crashes += not quit_sent
            continue
        if handshake:
            if text == "uciok":
                starts[-1][1] = True
                starts[-1][2] = (stamp - starts[-1][2]) * 1000
                handshake = False
            elif word not in ("id", "option"):
                starts[-1][0] += 1
            continue
        if word == "bestmove" and go:
            elapsed = (stamp - go[0]) * 1000
            thinks.append((elapsed, go[1], go[2]))
            if go[1] is not None and elapsed > go[1]:
                late.append((elapsed, go[1], go[2]))
            go = None
        elif word not in UCI_WORDS:
            other.append(text)
    if go:
        unanswered += 1

    print(f"From polyglot's log ({name} in UCI mode):")
    before = sorted({s[0] for s in starts})
    complete = sum(1 for s in starts if s[1])
    print(f"  engine starts: {len(starts)}, handshake completed (uciok) in {complete}; lines before uciok: "
          f"{', '.join(map(str, before)) or 'none'} (start-up text passed over by polyglot)")
    if complete:
        print(f"  slowest uci -> uciok: {max(s[2] for s in starts if s[1]):.0f} ms")
    timed = [t for t in thinks if t[1] is not None]
    print(f"  go -> bestmove: {len(thinks)} answered, {unanswered} unanswered")
    if thinks:
        longest = max(thinks)
        print(f"  longest think: {longest[0]:.0f} ms ({longest[2]})")
    if timed:
        lowest = min(timed, key=lambda t: t[1] - t[0])
        print(f"  lowest clock left at bestmove: {(lowest[1] - lowest[0]) / 1000:.2f}s "
              f"(clock {lowest[1] / 1000:.2f}s, think {lowest[0]:.0f} ms: {lowest[2]})")
    for elapsed, own, text in late:
        print(f"  LATE bestmove: {elapsed:.0f} ms on a clock of {own} ms ({text})")
    if other:
        print(f"  {len(other)} engine line(s) after the handshake that are no UCI, e.g.: {other[0]}")
    print(f"  engine exits: {len(exits)} with status {', '.join(map(str, sorted(set(exits)))) or '-'}; "
          f"output closed before \"quit\": {crashes}")
    return bool(late or unanswered or crashes or any(exits))


# (PGN text, what parse_pgn must read from it: result, plies, reason, the
# depth noted after each move, the ply of the first move).
SELF_TEST_GAMES = [
    ('[Event "a"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 {+0.25/17 0.6} Nc6 {-0.13/9 1.5}\n3. Bb5 {+319.88/40}'
     ' {Xboard adjudication: Checkmate} 1-0\n',
     ("1-0", 5, "Xboard adjudication: Checkmate", [None, None, 17, 9, 40], 0)),
    ('[Event "b"]\n[Result "0-1"]\n\n1. d4 {book} d5 $1 {-9999.89/8 1.0} (1... Nf6 {+0.1/3}) 2. c4\n'
     '{White loses on time} 0-1\n',
     ("0-1", 3, "White loses on time", [None, 8, None], 0)),
    ('[Event "c"]\n[FEN "4k3/8/8/8/8/8/8/4K2R b K - 3 31"]\n[Result "*"]\n\n31... Kd7 {+0.00/12 0.1}'
     ' 32. Rh7+ {+5.10/20 0.4} *\n',
     ("*", 2, "", [12, 20], 61)),
]


def self_test():
    failed = 0
    for text, expected in SELF_TEST_GAMES:
        game = parse_pgn(text)[0]
        got = (game["result"], game["plies"], game["reason"], game["depths"], game["first_ply"])
        ok = got == expected
        failed += not ok
        print(f"{'ok  ' if ok else 'FAIL'} game {game['tags']['Event']}: {got}" + ("" if ok else f", not {expected}"))
    for reason, kind in [("White loses on time", "time forfeit"), ("Illegal move: e2e5", "illegal move"),
                         ("Black's false claim", "false claim"), ("Xboard adjudication: Checkmate", None)]:
        ok = classify(reason) == kind
        failed += not ok
        print(f"{'ok  ' if ok else 'FAIL'} {reason!r} -> {classify(reason)}")
    # Moves sent after a game ended: one that xboard dropped (it came before
    # the pong of the ping that followed "new"), one that it did not.
    debug = ("New game (1): A-B (w)\n100 <first : move e2e4\nGameEnds(27, Black resigns, 4)\n"
             "200 >first : ping 3\n300 <first : move e7e5\nIgnoring extra move from first\n"
             "300 <first : pong 3\nNew game (2): B-A (b)\nGameEnds(26, White resigns, 4)\n"
             "400 <first : move d2d4\n")
    with tempfile.NamedTemporaryFile("w", suffix=".debug") as file:
        file.write(debug)
        file.flush()
        late = scan_debug(file.name, [])["late_moves"]
    expected = [(1, 5, "move e7e5 (ignored by xboard: sent before the pong of its ping)"), (2, 10, "move d2d4")]
    ok = late == expected
    failed += not ok
    print(f"{'ok  ' if ok else 'FAIL'} late moves: {late}" + ("" if ok else f", not {expected}"))
    print(f"{'all passed' if not failed else f'{failed} failed'}")
    sys.exit(1 if failed else 0)


def main():
    if sys.argv[1:] == ["--self-test"]:
        self_test()
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="Tarvolen")
    parser.add_argument("--games", type=int, default=0, help="games the match should have had")
    parser.add_argument("--xboard-status", type=int, default=0)
    parser.add_argument("--polyglot-log", help="polyglot's log, when NAME played through polyglot")
    parser.add_argument("pgn")
    parser.add_argument("debug", nargs="?")
    args = parser.parse_args()

    try:
        games = parse_pgn(open(args.pgn, encoding="utf-8", errors="replace").read())
    except OSError as error:
        print(f"PGN not readable: {error}")
        games = []

    name = args.engine.lower()
    wins = draws = losses = unfinished = 0
    at_fault = 0
    abnormal = []
    lines = []
    for index, g in enumerate(games, 1):
        white, black = g["tags"].get("White", "?"), g["tags"].get("Black", "?")
        colour = "White" if name in white.lower() else "Black" if name in black.lower() else None
        result = g["result"]
        if result == "1/2-1/2":
            draws += 1
            outcome = "D"
        elif result in ("1-0", "0-1"):
            won = (result == "1-0") == (colour == "White")
            wins += won
            losses += not won
            outcome = "W" if won else "L"
        else:
            unfinished += 1
            outcome = "?"
        kind = classify(g["reason"])
        lines.append(f"  game {index:2}: {args.engine} {colour or '?':5} {result:7} {outcome} "
                     f"{(g['plies'] + 1) // 2:3} moves  {g['reason']}")
        if kind:
            culprit_colour = loser(result)
            culprit = (white if culprit_colour == "White" else black) if culprit_colour else "unclear"
            ours = culprit_colour is not None and culprit_colour == colour
            at_fault += ours
            last = " ".join(g["moves"][-6:])
            abnormal.append(f"  game {index}: {kind} by {culprit}{' <== ' + args.engine if ours else ''}: "
                            f"\"{g['reason']}\" ({result}, after {g['plies']} plies; last moves: {last})")

    print(f"Match: {len(games)} game(s) in PGN" + (f" of {args.games} requested" if args.games else ""))
    print(f"Score for {args.engine}: +{wins} ={draws} -{losses}" + (f" (unfinished {unfinished})" if unfinished else "")
          + f"  => {wins + draws / 2:g}/{wins + draws + losses}")
    if games:
        plies = [g["plies"] for g in games]
        print(f"Average game length: {sum(plies) / len(plies) / 2:.1f} moves ({sum(plies) / len(plies):.1f} plies),"
              f" shortest {min(plies) // 2 + min(plies) % 2}, longest {max(plies) // 2 + max(plies) % 2}")
    print("Games:")
    print("\n".join(lines) if lines else "  (none)")
    print("Illegal moves / crashes / time forfeits / disputed claims:")
    print("\n".join(abnormal) if abnormal else "  none")

    facts = {}
    if args.debug:
        report = []
        facts = scan_debug(args.debug, report)
        for r in report:
            print(r)
    if facts:
        print(f"From the debug file ({args.engine} = first engine):")
        print(f"  engine starts: {args.engine} {facts['starts']['first']}, opponent {facts['starts']['second']}")
        feats = sorted(set(facts["features"]))
        print(f"  features answered by xboard: {', '.join(feats) if feats else 'none'}")
        if facts["min_time"]:
            print(f"  lowest clock sent to {args.engine}: {facts['min_time'][0] / 100:.2f}s (game {facts['min_time'][1]})")
        if facts["min_left"]:
            left, game, number = facts["min_left"]
            print(f"  lowest clock {args.engine} had left after a move: {left / 1000:.2f}s "
                  f"(game {game}, debug line {number})")
        for game, number, text, in_game in facts["claims"]:
            claimed = text.split()[0]
            if claimed in RESULTS and 0 < game <= len(games) and games[game - 1]["result"] != claimed:
                print(f"  CLAIM DISAGREES with the result {games[game - 1]['result']} of game {game}, "
                      f"debug line {number}: {text}")
        late = [c for c in facts["claims"] if not c[3]]
        for game, number, text, in_game in facts["claims"]:
            if in_game:
                print(f"  claim by {args.engine} that ended game {game}, debug line {number}: {text}")
        if late:
            print(f"  {len(late)} claim(s) by {args.engine} after xboard had already ended the game "
                  f"(games {', '.join(str(c[0]) for c in late)}), e.g. debug line {late[0][1]}: {late[0][2]}")
        for game, number, text in facts["late_moves"]:
            print(f"  LATE MOVE by {args.engine} after game {game} ended, debug line {number}: {text}")
        for game, number, text in facts["suspicious"]:
            print(f"  SUSPICIOUS output of {args.engine}, game {game}, debug line {number}: {text}")
        for game, number, text in facts["xboard_errors"]:
            print(f"  xboard message, game {game}, debug line {number}: {text}")
        # Game ends in the debug file that the PGN lacks or that were abnormal
        # (xboard saves no PGN for a game that died before its first move).
        for game, reason, number in facts["game_ends"]:
            kind = classify(reason)
            if kind:
                print(f"  game {game} ended by {kind} (debug line {number}): {reason}")
        ended = len(facts["game_ends"])
        if args.games and ended < args.games:
            print(f"  only {ended} game end(s) in the debug file; its last lines:")
            for line in facts["last_lines"]:
                print(f"    | {line}")

    uci_fault = False
    if args.polyglot_log:
        uci_fault = report_polyglot(args.polyglot_log, args.engine)

    incomplete = (args.games and len(games) < args.games) or unfinished or args.xboard_status != 0
    if incomplete:
        print(f"MATCH INCOMPLETE (xboard exit status {args.xboard_status})")
    if at_fault:
        print(f"{args.engine} was at fault in {at_fault} game(s)")
    if uci_fault:
        print(f"{args.engine} answered a \"go\" late or not at all, or died (polyglot's log)")
    sys.exit(1 if at_fault or uci_fault else 2 if incomplete else 0)


if __name__ == "__main__":
    main()
