"""The xboard program as referee: a match played by real xboard instances
(headless, under xvfb-run), each with its own openings, PGN and debug log;
the time control in xboard's terms; the report made from xboard's files (the
score, the Elo difference, every game that ended by a fault, the depths of
xboard's move comments) over one result folder or the legs of one match; and
what xboard's debug log and polyglot's log show of the engine under test."""
import json
import os
import re
import shutil
import signal
import subprocess
import time

from . import pgn
from .openings import chunk_name, pgn_chunks
from .stats import interval_text, statistics

STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)

# The stretch of the game whose depths the report averages: after the
# openings (at most seven moves) and before the endgame, where the depths
# of both sides soar.
DEPTH_MOVES = (10, 40)


def tc_seconds(text):
    """Minutes or minutes:seconds in seconds."""
    m = re.fullmatch(r"(\d+)(?::([0-5]\d))?", text)
    if not m:
        raise ValueError(f"bad time '{text}' (minutes or minutes:seconds)")
    return int(m.group(1)) * 60 + int(m.group(2) or 0)


def parse_tc(text):
    """xboard's time control (MOVES/TIME, TIME+INC or TIME; TIME in minutes
    or minutes:seconds) as (seconds, increment, moves per period or 0)."""
    m = re.fullmatch(r"(\d+)/([\d:]+)", text)
    if m:
        if int(m.group(1)) <= 0:
            raise ValueError(f"moves per period must be positive in '{text}'")
        return float(tc_seconds(m.group(2))), 0.0, int(m.group(1))
    m = re.fullmatch(r"([\d:]+)\+(\d+(?:\.\d+)?)", text)
    if m:
        return float(tc_seconds(m.group(1))), float(m.group(2)), 0
    if re.fullmatch(r"[\d:]+", text):
        return float(tc_seconds(text)), 0.0, 0
    raise ValueError(f"time control must look like 40/0:30, 0:10+0.1 or 5; got '{text}'")


def format_tc(seconds, inc, moves):
    """The time control in xboard's terms: 40/0:30, 0:10+0.1."""
    if seconds != int(seconds):
        raise ValueError("under xboard the time must be whole seconds")
    base = f"{int(seconds) // 60}:{int(seconds) % 60:02d}"
    if moves:
        if inc:
            raise ValueError("xboard has no increment with a control of N moves")
        return f"{moves}/{base}"
    return f"{base}+{inc:g}"


def tc_options(seconds, inc, moves):
    base = f"{int(seconds) // 60}:{int(seconds) % 60:02d}"
    return ["-tc", base] + (["-mps", str(moves)] if moves else ["-inc", f"{inc:g}"])


# ---------------------------------------------------------------------------
# Result folders and their report

def game_records(instance):
    """The games of one instance's PGN, in play order."""
    return pgn.read_pgn(instance["pgn"])


def game_label(instance, j):
    """How the report names game j of an instance: by the instance's own
    count and, where known, by its number in the match's schedule (what
    --first needs to play it again)."""
    numbers = instance.get("numbers", ())
    return f"{instance['name']} game {j + 1:3}" + (f" (schedule {numbers[j]:3})" if j < len(numbers) else "")


def tally(instances, label_a, label_b):
    wins = draws = losses = 0
    faults, unfinished, lines = [], [], []
    a_faults = 0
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
            kind = pgn.classify(game["reason"])
            if kind:
                culprit_colour = pgn.loser(result)
                if culprit_colour is None:
                    culprit = "unclear"
                else:
                    culprit = label_a if (culprit_colour == "White") == a_white else label_b
                    a_faults += culprit == label_a
                faults.append(f"  {game_label(instance, j)}: {kind} by {culprit}: \"{game['reason']}\" "
                              f"({result}, after {game['plies']} plies; last moves: {' '.join(game['moves'][-6:])})")
        # Games of the instance's share that have no record in its PGN (xboard
        # stopped early, or the match was): named too, so that a later leg can
        # play them.
        for j in range(len(records), len(instance.get("numbers", ()))):
            if j not in instance.get("skip", ()):
                unfinished.append(f"  {game_label(instance, j)}: no record (never begun, or cut off before "
                                  "xboard saved it)")
    return wins, draws, losses, faults, unfinished, lines, depths, a_faults


def report_lines(heading, labels, instances, games, sprt=None, decided=None):
    """The report's lines and (faults of A, any fault or hang, games finished)."""
    wins, draws, losses, faults, unfinished, lines, depths, a_faults = tally(instances, labels[0], labels[1])
    st = statistics(wins, draws, losses)
    report = list(heading)
    finished = wins + draws + losses
    report.append(f"Games: {finished} finished of {games} scheduled")
    report.append(f"Score of A: +{wins} ={draws} -{losses}" + (f"  ({100 * st['score']:.1f} %)" if st else ""))
    if st:
        report.append(f"Elo A - B: {interval_text(st)}")
        report.append(f"Likelihood of superiority of A: {100 * st['los']:.1f} %")
    if sprt:
        report.append(sprt.report_line(wins, draws, losses, decided))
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
    return report, (a_faults + len(hung), bool(faults or hung), finished)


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
    only; an unfinished game that another leg finished is left out.  Returns
    the report's lines and its faults as report_lines does; ValueError when
    the folders are not one match."""
    instances, key, legs, scheduled, finished_in, replayed = [], None, [], set(), {}, []
    if len({os.path.realpath(folder) for folder in folders}) != len(folders):
        raise ValueError("a result folder is named twice")
    for folder in folders:
        try:
            with open(os.path.join(folder, "match.json"), encoding="utf-8") as f:
                match = json.load(f)
        except (OSError, ValueError) as error:
            raise ValueError(f"{folder}: no readable match.json ({error})")
        this = (match["engine_a"], match["engine_b"], match["tc"], match["openings"])
        if key is None:
            key = this
        elif this != key:
            raise ValueError(f"{folder}: {' / '.join(this)} is another match than {' / '.join(key)}")
        leg = os.path.basename(os.path.normpath(folder))
        legs.append(f"games {match['first']} to {match['first'] + match['games'] - 1}")
        scheduled.update(range(match["first"], match["first"] + match["games"]))
        names = sorted((n for n in os.listdir(folder) if n.startswith("instance-")), key=lambda n: int(n[9:]))
        for name, numbers in zip(names, schedule_numbers(match, len(names))):
            path = os.path.join(folder, name)
            openings_file = os.path.join(path, "openings.pgn")
            openings = ([chunk_name(o, "?") for o in pgn_chunks(openings_file)] if os.path.exists(openings_file)
                        else [])  # every game from the initial position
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
    return report_lines(heading, labels, instances, len(scheduled))


# ---------------------------------------------------------------------------
# Playing under xboard

def xboard_program():
    return shutil.which("xboard") or "/usr/games/xboard"


def start_instance(instance, choices, tc_opts, pause, extra=()):
    """Starts one headless xboard on the instance's games; each engine in its
    own working folder (a UCI engine behind polyglot, with its log there)."""
    folder = instance["folder"]
    commands = []
    for choice, name in zip(choices, ("engine-a", "engine-b")):
        cwd = instance.get(f"cwd-{name}") or os.path.join(folder, name)
        choice.prepare_folder(cwd)
        log = os.path.join(folder, f"polyglot-{name}.log") if choice.through_polyglot else None
        commands.append((" ".join(choice.command(cwd, log)), cwd, "\n".join(["new", "random"] + choice.init) + "\n"))
    for path in (instance["pgn"], instance["debug"]):
        if os.path.exists(path):
            os.remove(path)
    (a_cmd, a_dir, a_init), (b_cmd, b_dir, b_init) = commands
    command = [
        xboard_program(),
        "-fcp", a_cmd, "-fd", a_dir, "-firstInitString", a_init,
        "-scp", b_cmd, "-sd", b_dir, "-secondInitString", b_init,
        "-mg", str(instance["games"]), *tc_opts,
        *(["-lgf", instance["openings_file"], "-lgi", "-2", "-td", "0"] if instance["openings_file"] else []),
        "-sgf", instance["pgn"],
        "-debug", "-nameOfDebugFile", instance["debug"],
        # no pop-ups, no pondering, xboard flags a fallen flag and checks claims
        "-xexit", "-xpopup", "-autoflag", "-xponder", "-testClaims", "true", "-checkMates", "true",
        "-matchPause", str(pause),
        # no board drawing (moves relayed without delay), no sound program
        "-noGUI", "-xanimate", "-soundMove", "",
        "-settingsFile", os.path.join(folder, "xboardrc"), "-saveSettingsOnExit", "false",
        *extra,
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


def play(choices, out, tc, seconds, inc, moves, openings_path, first, games, concurrency, pause,
         cores=0, sprt=None, extra=(), cwd_a=None, say=print, openings_shown=None):
    """Plays the match under xboard and returns (report lines, A's faults,
    any fault, finished, scheduled, decided): openings_path None plays every
    game from the initial position (the engines' own books); openings_shown
    is its name in match.json and the report."""
    if openings_path:
        all_openings = pgn_chunks(openings_path)
        if first < 1 or first % 2 == 0 or first > 2 * len(all_openings):
            raise ValueError(f"--first must be odd, from 1 to {2 * len(all_openings) - 1}")
        openings = all_openings[(first - 1) // 2:]
        games = games or 2 * len(openings)
        if games > 2 * len(openings):
            raise ValueError(f"only {2 * len(openings)} games in the schedule from game {first} "
                             f"({len(all_openings)} openings, both colours)")
    else:
        all_openings, openings = [], []
        games = games or 2
    match = {"engine_a": choices[0].text, "engine_b": choices[1].text, "tc": tc,
             "openings": (openings_shown or openings_path) if openings_path else "none", "first": first, "games": games}
    with open(os.path.join(out, "match.json"), "w", encoding="utf-8") as f:
        json.dump(match, f, indent=1)

    # Deal the schedule's openings round-robin to the instances; each plays
    # its openings twice, colours reversed.
    pairs = (games + 1) // 2
    k_count = min(concurrency, pairs)
    instances = []
    numbers = schedule_numbers(match, k_count)
    for k, mine in enumerate(dealt_pairs(pairs, k_count)):
        folder = os.path.join(out, f"instance-{k + 1}")
        os.makedirs(folder, exist_ok=True)
        openings_file = None
        names = []
        if openings:
            openings_file = os.path.join(folder, "openings.pgn")
            with open(openings_file, "w", encoding="utf-8") as f:
                for i in mine:
                    f.write(openings[i].rstrip() + "\n\n")
            names = [chunk_name(openings[i], f"opening {i + 1}") for i in mine]
        count = 2 * len(mine) - (1 if games % 2 == 1 and pairs - 1 in mine else 0)
        instance = {"name": f"instance-{k + 1}", "folder": folder, "openings_file": openings_file,
                    "openings": names or ["initial position"] * len(mine), "games": count,
                    "pgn": os.path.join(folder, "games.pgn"), "debug": os.path.join(folder, "xboard.debug"),
                    "numbers": numbers[k]}
        if cwd_a and k_count == 1:
            instance["cwd-engine-a"] = cwd_a
        instances.append(instance)

    # Safety limit per game: every period used in full for 200 moves a side
    # (or 200 increments), plus a minute.
    periods = (200 + moves - 1) // moves if moves else 1
    per_game = 2 * (seconds * periods + inc * 200) + 60 + pause / 1000
    options = tc_options(seconds, inc, moves) + (["-smpCores", str(cores)] if cores > 0 else [])
    for n, instance in enumerate(instances):
        if n:
            time.sleep(3)  # xvfb-run -a picks a free display: let the previous one take its own
        instance["limit"] = instance["games"] * per_game + 120
        start_instance(instance, choices, options, pause, extra)

    # A match started in the background by a script ignores SIGINT, and a
    # session or a service manager ends it with SIGTERM or SIGHUP: each of
    # them stops the match as Ctrl-C does, and the report is still written.
    def stop_on_signal(signum, frame):
        for s in STOP_SIGNALS:
            signal.signal(s, signal.SIG_IGN)  # one stop is enough
        raise KeyboardInterrupt

    for s in STOP_SIGNALS:
        signal.signal(s, stop_on_signal)
    labels = [f"A ({choices[0].text})", f"B ({choices[1].text})"]
    decided = None
    reported = -1
    try:
        while True:
            time.sleep(2)
            wins, draws, losses, *_ = tally(instances, labels[0], labels[1])
            finished = wins + draws + losses
            if finished != reported:
                reported = finished
                line = f"match: {finished}/{games}  +{wins} ={draws} -{losses}"
                if sprt:
                    line += f"  LLR {sprt.llr(wins, draws, losses):+.2f} {sprt.bounds_text()}"
                print(line, flush=True)
            if sprt and decided is None:
                llr, decision = sprt.decision(wins, draws, losses)
                if decision:
                    decided = (decision, finished, llr)
                    for instance in instances:
                        stop_instance(instance)
                    break
            running = False
            for instance in instances:
                process = instance["process"]
                if process.poll() is None:
                    if time.time() - instance["started"] > instance["limit"]:
                        say(f"match: {instance['name']} passed its safety limit; stopped")
                        instance["killed"] = True
                        stop_instance(instance)
                    else:
                        running = True
            if not running:
                break
    except KeyboardInterrupt:
        for instance in instances:
            stop_instance(instance)
        say("match: stopped before the end")
    for s in STOP_SIGNALS:
        signal.signal(s, signal.SIG_DFL)

    heading = [f"Match: {labels[0]} against {labels[1]}, time control {tc}, pondering off",
               (f"Openings: {match['openings']} ({len(all_openings)}), each with both colours"
                if openings_path else "Openings: none, every game from the initial position")
               + (f"; games {first} to {first + games - 1} of the schedule" if first > 1 else "")]
    report, (a_faults, any_fault, finished) = report_lines(heading, labels, instances, games, sprt, decided)
    for instance in instances:
        facts = scan_debug(instance["debug"])
        if facts:
            report.append(f"From {instance['name']}'s xboard debug log (A = first engine):")
            report.extend(debug_lines(facts, "A", game_records(instance), instance["games"]))
        with open(os.path.join(instance["folder"], "xboard.out"), errors="replace") as f:
            report.extend(f"  xboard: {line.rstrip()}" for line in f if line.startswith("xboard:"))
        log = os.path.join(instance["folder"], "polyglot-engine-a.log")
        if os.path.exists(log):
            lines, late = polyglot_lines(log, "A")
            report.extend(lines)
            a_faults += late
    return report, a_faults, any_fault, finished, games, decided


# ---------------------------------------------------------------------------
# xboard's debug log and polyglot's log

def scan_debug(path):
    """Facts from xboard's debug log, where the engine under test is 'first'; {} when unreadable."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return {}
    facts = {"starts": {"first": 0, "second": 0}, "late_moves": [], "suspicious": [], "claims": [],
             "xboard_errors": [], "features": [], "min_time": None, "min_left": None, "game_ends": [],
             "last_lines": lines[-15:]}
    game = 0
    clock_at = None  # (xboard's clock for the first engine in hundredths, timestamp in ms) of the last "time"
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
        stamp, direction, who, text = m.groups()
        if who != "first":
            continue
        if direction == ">":
            t = re.match(r"time (-?\d+)", text)
            if t and in_game:
                value = int(t.group(1))
                if facts["min_time"] is None or value < facts["min_time"][0]:
                    facts["min_time"] = (value, game)
                clock_at = (value, int(stamp))
            if re.match(r"(accepted|rejected) ", text):
                facts["features"].append(text)
            continue
        # Lines from the engine under test.
        if re.match(r"move ", text) and not in_game:
            facts["late_moves"].append((game, number, text))
        if re.match(r"move ", text) and in_game and clock_at:
            left = clock_at[0] * 10 - (int(stamp) - clock_at[1])
            if facts["min_left"] is None or left < facts["min_left"][0]:
                facts["min_left"] = (left, game, number)
            clock_at = None
        if re.match(r"(1-0|0-1|1/2-1/2|resign|offer draw)", text):
            facts["claims"].append((game, number, text, in_game))
        if re.match(r"(Illegal move|Error|tellusererror|telluser|askuser)", text) or \
                re.search(r"not found|No such file|can't alloc|Permission denied|unknown host", text):
            facts["suspicious"].append((game, number, text))
    return facts


def debug_lines(facts, name, games, expected=0):
    """What the debug log's facts show of the first engine, NAME, as report lines."""
    out = [f"  engine starts: {name} {facts['starts']['first']}, opponent {facts['starts']['second']}"]
    feats = sorted(set(facts["features"]))
    out.append(f"  features answered by xboard: {', '.join(feats) if feats else 'none'}")
    if facts["min_time"]:
        out.append(f"  lowest clock sent to {name}: {facts['min_time'][0] / 100:.2f}s (game {facts['min_time'][1]})")
    if facts["min_left"]:
        left, game, number = facts["min_left"]
        out.append(f"  lowest clock {name} had left after a move: {left / 1000:.2f}s "
                   f"(game {game}, debug line {number})")
    for game, number, text, in_game in facts["claims"]:
        claimed = text.split()[0]
        if claimed in pgn.RESULTS and 0 < game <= len(games) and games[game - 1]["result"] != claimed:
            out.append(f"  CLAIM DISAGREES with the result {games[game - 1]['result']} of game {game}, "
                       f"debug line {number}: {text}")
    late = [c for c in facts["claims"] if not c[3]]
    for game, number, text, in_game in facts["claims"]:
        if in_game:
            out.append(f"  claim by {name} that ended game {game}, debug line {number}: {text}")
    if late:
        out.append(f"  {len(late)} claim(s) by {name} after xboard had already ended the game "
                   f"(games {', '.join(str(c[0]) for c in late)}), e.g. debug line {late[0][1]}: {late[0][2]}")
    for game, number, text in facts["late_moves"]:
        out.append(f"  LATE MOVE by {name} after game {game} ended, debug line {number}: {text}")
    for game, number, text in facts["suspicious"]:
        out.append(f"  SUSPICIOUS output of {name}, game {game}, debug line {number}: {text}")
    for game, number, text in facts["xboard_errors"]:
        out.append(f"  xboard message, game {game}, debug line {number}: {text}")
    # Game ends in the debug log that the PGN lacks or that were abnormal
    # (xboard saves no PGN for a game that died before its first move).
    for game, reason, number in facts["game_ends"]:
        kind = pgn.classify(reason)
        if kind:
            out.append(f"  game {game} ended by {kind} (debug line {number}): {reason}")
    ended = len(facts["game_ends"])
    if expected and ended < expected:
        out.append(f"  only {ended} game end(s) in the debug log; its last lines:")
        out.extend(f"    | {line}" for line in facts["last_lines"])
    return out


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


def polyglot_lines(path, name):
    """The UCI traffic of NAME from polyglot's log as report lines, and
    whether a "go" was late or unanswered or the engine died."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError as error:
        return [f"polyglot log not readable: {error}"], False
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

    out = [f"From polyglot's log ({name} in UCI mode):"]
    before = sorted({s[0] for s in starts})
    complete = sum(1 for s in starts if s[1])
    out.append(f"  engine starts: {len(starts)}, handshake completed (uciok) in {complete}; lines before uciok: "
               f"{', '.join(map(str, before)) or 'none'} (start-up text passed over by polyglot)")
    if complete:
        out.append(f"  slowest uci -> uciok: {max(s[2] for s in starts if s[1]):.0f} ms")
    timed = [t for t in thinks if t[1] is not None]
    out.append(f"  go -> bestmove: {len(thinks)} answered, {unanswered} unanswered")
    if thinks:
        longest = max(thinks)
        out.append(f"  longest think: {longest[0]:.0f} ms ({longest[2]})")
    if timed:
        lowest = min(timed, key=lambda t: t[1] - t[0])
        out.append(f"  lowest clock left at bestmove: {(lowest[1] - lowest[0]) / 1000:.2f}s "
                   f"(clock {lowest[1] / 1000:.2f}s, think {lowest[0]:.0f} ms: {lowest[2]})")
    for elapsed, own, text in late:
        out.append(f"  LATE bestmove: {elapsed:.0f} ms on a clock of {own} ms ({text})")
    if other:
        out.append(f"  {len(other)} engine line(s) after the handshake that are no UCI, e.g.: {other[0]}")
    out.append(f"  engine exits: {len(exits)} with status {', '.join(map(str, sorted(set(exits)))) or '-'}; "
               f"output closed before \"quit\": {crashes}")
    return out, bool(late or unanswered or crashes or any(exits))
