"""Engine processes for both protocols: one process wrapper (pipes, a thread
that stamps each line with the time it arrived, a log of every line both
ways) and its two kinds, UCI and xboard (CECP); the engines a match names
(this tree's engine, Debian's engines, any command in either protocol, a UCI
engine behind polyglot); the CPU seconds of a process from /proc; and
installing Debian's packages when a tool needs them."""
import os
import queue
import re
import shlex
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
ROOT = os.path.dirname(TOOLS)


class EngineDied(Exception):
    pass


class EngineSilent(Exception):
    pass


def cpu_seconds(pid):
    """User and system seconds a live process (all its threads) has used, from /proc; None when gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


# ---------------------------------------------------------------------------
# The engines a match can name

# Debian's engines: protocol, command, lines after xboard's "new" (books
# off), package.
DEBIAN_ENGINES = {
    "fairymax": ("xboard", ["/usr/games/fairymax"], [], "fairymax"),
    "phalanx": ("xboard", ["/usr/games/phalanx", "-b-", "-l-", "-p-"], [], "phalanx"),
    "sjeng": ("xboard", ["/usr/games/sjeng"], [], "sjeng"),
    "hoichess": ("xboard", ["/usr/games/hoichess", "--xboard=on"], ["book close"], "hoichess"),
    # GNU Chess misses lines that come in a burst: it gets them one at a time.
    "gnuchess": ("xboard", [sys.executable, os.path.join(TOOLS, "line-pacer.py"), "0.1", "/usr/games/gnuchess",
                            "--xboard"], ["book off"], "gnuchess"),
    "stockfish": ("uci", ["/usr/games/stockfish"], [], "stockfish"),
}

PROTOCOLS = {"uci": "uci", "xboard": "xboard", "cecp": "xboard", "polyglot": "polyglot"}


class EngineChoice:
    """One side of a match as named on the command line:

      tarvolen[:BINARY]     this tree's build/tarvolen (built when missing), or another build
      fairymax | phalanx | sjeng | hoichess | gnuchess | stockfish   Debian's engines
      uci:COMMAND | xboard:COMMAND | cecp:COMMAND   any command in that protocol
      polyglot:COMMAND      a UCI engine behind polyglot (which speaks xboard)
      COMMAND               a command of a UCI engine

    and any of them with @CONFIG: CONFIG copied into its working folder as
    TConfig.txt.  protocol is "uci" or "xboard"; a tarvolen engine speaks
    both (default_protocol says which); behind polyglot, through_polyglot."""

    def __init__(self, text, default_protocol="uci"):
        self.text = text
        self.config = None
        self.init = []          # xboard: lines after "new"
        self.package = None     # Debian's package that has it
        self.needs_build = False
        self.through_polyglot = False
        body, at, config = text.partition("@")
        if at:
            self.config = os.path.abspath(config)
            if not os.path.isfile(self.config):
                raise ValueError(f"{text}: no configuration file {config}")
        kind, colon, rest = body.partition(":")
        if kind == "tarvolen" and (not colon or rest):
            self.protocol = default_protocol
            self.argv = [os.path.abspath(rest) if rest else os.path.join(ROOT, "build", "tarvolen")]
            self.needs_build = not rest
        elif body in DEBIAN_ENGINES:
            self.protocol, self.argv, self.init, self.package = DEBIAN_ENGINES[body]
            self.argv = list(self.argv)
        elif colon and kind in PROTOCOLS and rest.strip():
            self.protocol = PROTOCOLS[kind]
            self.argv = shlex.split(rest)
        else:
            self.protocol = "uci"
            self.argv = shlex.split(body)
        if not self.argv:
            raise ValueError(f"no command in engine '{text}'")
        if self.protocol == "polyglot":
            self.protocol, self.through_polyglot = "xboard", True
        # A path to the program is meant from here, not from the engine's folder.
        if "/" in self.argv[0]:
            self.argv[0] = os.path.abspath(self.argv[0])

    @property
    def program(self):
        """The engine's program (for Debian's engines the one in /usr/games, whatever runs it)."""
        return f"/usr/games/{self.package}" if self.package else self.argv[0]

    def prepare_folder(self, folder):
        os.makedirs(folder, exist_ok=True)
        if self.config:
            shutil.copyfile(self.config, os.path.join(folder, "TConfig.txt"))

    def command(self, folder, log_file=None):
        """The argv that starts it in folder; behind polyglot (no ini file, its
        settings in folder, a log of both sides in log_file) when asked for."""
        if not self.through_polyglot:
            return list(self.argv)
        settings = os.path.join(folder, "polyglot-settings")
        os.makedirs(settings, exist_ok=True)
        argv = [shutil.which("polyglot") or "/usr/games/polyglot", "-noini"]
        if log_file:
            argv += ["-log", "true", "-lf", log_file]
        return argv + ["-pg", f"SettingsDir={settings}", "-ec", " ".join(self.argv), "-ed", folder]


def as_root(command):
    if os.geteuid() != 0 and shutil.which("sudo"):
        command = ["sudo"] + command
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT).returncode == 0


def install(packages, who="match"):
    """apt-get install of the packages (none: nothing done); ValueError when it fails."""
    missing = sorted(set(p for p in packages if p))
    if not missing:
        return
    print(f"{who}: installing {' '.join(missing)}", flush=True)
    as_root(["apt-get", "update", "-qq"])
    if not as_root(["env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install", "-y", "-qq"] + missing):
        raise ValueError(f"apt-get install {' '.join(missing)} failed")


def build_engine(who="match"):
    """Builds build/tarvolen of this tree (Release); ValueError when the build fails."""
    print(f"{who}: building build/tarvolen", flush=True)
    build = os.path.join(ROOT, "build")
    if subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"],
                      stdout=subprocess.DEVNULL).returncode != 0 or \
            subprocess.run(["cmake", "--build", build, "-j2", "--target", "tarvolen"],
                           stdout=subprocess.DEVNULL).returncode != 0:
        raise ValueError("build failed")


def parse_option(text):
    """The UCI setoption command of NAME=VALUE, or of NAME alone (a button)."""
    name, sep, value = text.partition("=")
    name = " ".join(name.split())
    if not name:
        raise ValueError(f"option without a name: '{text}'")
    return f"setoption name {name}" + (f" value {value.strip()}".rstrip() if sep else "")


# ---------------------------------------------------------------------------
# Processes

class Log:
    """Every line both ways with its time, and notes."""

    def __init__(self, folder, name="match.log"):
        self.folder = folder
        self.file = open(os.path.join(folder, name), "w")
        self.t0 = time.monotonic()
        self.lock = threading.Lock()

    def line(self, stamp, who, text):
        with self.lock:
            self.file.write(f"{stamp - self.t0:10.3f} {who} {text}\n")

    def note(self, text):
        with self.lock:
            self.file.write(f"{time.monotonic() - self.t0:10.3f} ## {text}\n")
            self.file.flush()


class EngineProcess:
    """One engine on pipes; a thread stamps each line (with the process's CPU
    seconds when cpu is set) as it arrives.  The base of both protocols."""

    protocol = None

    def __init__(self, label, argv, cwd, log=None, cpu=False, env=None, merge_stderr=False):
        self.label = label
        self.merge_stderr = merge_stderr
        self.argv = list(argv)
        self.cwd = cwd
        self.log = log
        self.cpu = cpu
        self.env = env
        self.proc = None
        self.starts = 0
        self.id_name = None     # the name the engine gives itself
        self.shown = None       # the name in games and report, when two engines share one

    @property
    def name(self):
        return self.shown or self.id_name or self.label

    def spawn(self):
        """Starts the process (no handshake)."""
        self.starts += 1
        stderr = subprocess.STDOUT if self.merge_stderr else subprocess.DEVNULL
        if self.log is not None and not self.merge_stderr:
            stderr = open(os.path.join(self.log.folder, f"{self.label}.stderr"), "a")
        try:
            self.proc = subprocess.Popen(self.argv, cwd=self.cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=stderr, env=self.env, start_new_session=True)
        except OSError as error:
            raise EngineDied(f"{self.label} cannot be started: {error}")
        finally:
            if stderr not in (subprocess.DEVNULL, subprocess.STDOUT):
                stderr.close()
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.proc, self.lines), daemon=True).start()

    def _read(self, proc, lines):
        for raw in iter(proc.stdout.readline, b""):
            cpu = cpu_seconds(proc.pid) if self.cpu else None
            lines.put((time.monotonic(), raw.decode("utf-8", "replace").rstrip("\r\n"), cpu))
        lines.put((time.monotonic(), None, None))

    def send(self, text):
        """Writes a line; returns the time just before the write (the reading
        thread may stamp the answer before this thread runs again)."""
        stamp = time.monotonic()
        try:
            self.proc.stdin.write((text + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError, AttributeError):
            raise EngineDied(f"{self.label} cannot be written to")
        if self.log is not None:
            self.log.line(stamp, f"{self.label} <", text)
        return stamp

    def get(self, timeout):
        """The next (stamp, line, cpu), or None after timeout seconds; EngineDied when the output closed."""
        try:
            stamp, line, cpu = self.lines.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return None
        if line is None:
            code = self.proc.poll() if self.proc else None
            if code is None and self.proc is not None:
                try:
                    code = self.proc.wait(timeout=1)
                except subprocess.TimeoutExpired:
                    code = "still running"
            raise EngineDied(f"{self.label}'s output closed (exit status {code})")
        if self.log is not None:
            self.log.line(stamp, f"{self.label} >", line)
        self.seen(line)
        return stamp, line, cpu

    def seen(self, line):
        """Called with every line read (a protocol notes scores, pvs and the like)."""

    def wait(self, done, timeout):
        """Reads lines until done(line) holds; returns (stamp, line)."""
        deadline = time.monotonic() + timeout
        while True:
            item = self.get(deadline - time.monotonic())
            if item is None:
                raise EngineSilent(f"{self.label} silent for {timeout:.1f}s")
            if done(item[1]):
                return item[0], item[1]

    def drain(self):
        """Reads what has already arrived, without waiting."""
        while self.get(0) is not None:
            pass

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
            self.kill()
            return "killed after quit"
        self.close_pipes()
        return status

    def kill(self):
        if self.proc is not None:
            try:
                os.killpg(self.proc.pid, 9)
            except OSError:
                self.proc.kill()
            self.proc.wait()
            self.close_pipes()

    def close_pipes(self):
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass
        self.proc = None


def info_score(line):
    """The score of a UCI info line in centipawns from the mover's side; a mate counts as
    +/-100000. None when the line has no readable score or gives only a bound."""
    words = line.split()
    try:
        at = words.index("score")
        kind, value = words[at + 1], int(words[at + 2])
    except (ValueError, IndexError):
        return None
    if any(w in ("lowerbound", "upperbound") for w in words[at + 3:at + 4]):
        return None
    if kind == "cp":
        return value
    if kind == "mate":
        return 100000 if value > 0 else -100000
    return None


class UciEngine(EngineProcess):
    """A UCI engine: the handshake, its options, and what it shows while it thinks."""

    protocol = "uci"
    WORDS = ("info", "bestmove", "readyok", "id", "option", "uciok")

    def __init__(self, label, argv, cwd, options=(), log=None, cpu=False, env=None):
        super().__init__(label, argv, cwd, log, cpu, env)
        self.options = list(options)
        self.setoptions = [parse_option(o) for o in self.options]
        self.start_lines = []   # lines before the first "id"/"option"/"uciok" at the last start
        self.offered = []       # the names of the options it offers
        self.notes = []         # (game, line): info strings and lines that are no UCI
        self.pvs = []           # the "pv" info lines since the last go
        self.score = None       # the last score since the last go, centipawns from the mover's side
        self.bad_pvs = []       # (game, ply, reason, line): lines naming a move not legal there
        self.game = 0
        self.in_handshake = False

    def start(self, timeout=10.0):
        self.spawn()
        self.start_lines, self.offered = [], []
        self.in_handshake = True
        self.send("uci")
        handshake = False

        def uciok(line):
            nonlocal handshake
            words = line.split()
            word = words[0] if words else ""
            if word == "id" and line.startswith("id name "):
                self.id_name = line[8:].strip()
            if words[:2] == ["option", "name"] and "type" in words:
                self.offered.append(" ".join(words[2:words.index("type")]))
            if word in ("id", "option", "uciok"):
                handshake = True
            elif not handshake:
                self.start_lines.append(line)
            return line == "uciok"

        self.wait(uciok, timeout)
        self.in_handshake = False
        for command in self.setoptions:
            self.send(command)
        self.ready()

    def seen(self, line):
        if self.in_handshake:
            return
        word = line.split()[0] if line.split() else ""
        if line.startswith("info string"):
            self.notes.append((self.game, line))
        elif word not in self.WORDS:
            self.notes.append((self.game, f"(no UCI) {line}"))
        elif word == "info" and " pv " in line:
            self.pvs.append(line)
        if word == "info" and " score " in line:
            score = info_score(line)
            if score is not None:
                self.score = score

    def ready(self, timeout=10.0):
        self.send("isready")
        self.wait(lambda l: l == "readyok", timeout)

    def new_game(self, number):
        self.game = number
        self.send("ucinewgame")
        self.ready()


# xboard thinking output: ply score time(cs) nodes [pv]
THINKING = re.compile(r"^\s*(\d+)[.&]?\s+(-?\d+)\s+(\d+)\s+(\d+)(?:\s+(.*))?$")
MOVE = re.compile(r"^\s*(?:move|My move is\s*:)\s+(\S+)")
FEATURE_PAIR = re.compile(r'(\w+)=("[^"]*"|\S+)')
CLAIM = re.compile(r"^\s*(1-0|0-1|1/2-1/2)\b(.*)$")


class XboardEngine(EngineProcess):
    """An xboard (CECP) engine: protover 2 and its features, then "new",
    "force" and "go" for each move it is asked for, its thinking lines read
    for the score."""

    protocol = "xboard"

    def __init__(self, label, argv, cwd, init=(), options=(), log=None, cpu=False, env=None, pace=0.0):
        super().__init__(label, argv, cwd, log, cpu, env)
        self.init = list(init)
        self.options = list(options)
        self.features = {}
        self.notes = []
        self.pvs = []
        self.bad_pvs = []
        self.start_lines = []
        self.score = None
        self.depth = None
        self.game = 0
        self.pings = 0
        self.pace = pace          # seconds after each line written (engines that miss bursts)

    def send(self, text):
        stamp = super().send(text)
        if self.pace:
            time.sleep(self.pace)
        return stamp

    def start(self, timeout=10.0, first_feature=3.0):
        """xboard, protover 2, then the features up to done=1: first_feature
        seconds for the first (a protocol 1 engine sends none), timeout for
        the rest (60 s once it said done=0)."""
        self.spawn()
        self.features = {}
        self.send("xboard")
        self.send("protover 2")
        began = time.monotonic()
        deadline = began + first_feature
        while True:
            item = self.get(deadline - time.monotonic())
            if item is None:
                break
            line = item[1]
            if not line.lstrip().startswith("feature"):
                if not self.features:
                    self.start_lines.append(line)
                continue
            deadline = began + timeout
            for key, value in FEATURE_PAIR.findall(line):
                value = value.strip('"')
                self.features[key] = value
                if key == "done" and value == "0":
                    deadline = began + 60
                if key != "done":
                    self.send(f"accepted {key}")
            if self.features.get("done") == "1":
                break
        if "myname" in self.features:
            self.id_name = self.features["myname"]
        for option in self.options:
            self.send(f"option {option.strip()}")

    def seen(self, line):
        if not self.game:
            return  # before the first game: start-up text and features
        m = THINKING.match(line)
        if m:
            self.depth, self.score = int(m.group(1)), int(m.group(2))
            if m.group(5):
                self.pvs.append(line)
        elif line.startswith(("telluser", "tellusererror", "Error", "askuser")) or \
                not (MOVE.match(line) or CLAIM.match(line) or line.startswith(("feature", "pong", "#", "resign",
                                                                               "offer draw", "Illegal move"))):
            if line.strip():
                self.notes.append((self.game, line))

    def ping(self, timeout=10.0):
        """ping N / pong N when the engine has the feature: everything it said before is read."""
        if self.features.get("ping") != "1":
            self.drain()
            return
        self.pings += 1
        n = self.pings
        self.send(f"ping {n}")
        self.wait(lambda l: l.strip() == f"pong {n}", timeout)

    def new_game(self, number, fen, control):
        """A new game from fen; control is the lines that set the clock ("level ...", "st N", "sd D")."""
        self.game = number
        self.ping()
        self.send("new")
        for line in self.init:
            self.send(line)
        self.send("easy")
        self.send("post")
        for line in control:
            self.send(line)
        self.send("force")
        if fen.split()[:4] != "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -".split():
            if self.features.get("setboard") == "1":
                self.send(f"setboard {fen}")
            else:
                for line in edit_commands(fen):
                    self.send(line)
        self.known = 0            # the game's moves it has been told

    def move_text(self, board, uci):
        """A move as this engine reads it: SAN with feature san=1, else coordinates."""
        if self.features.get("san") == "1":
            move = board.legal_move(uci)
            return board.san(move)
        return uci

    def read_move(self, board, text):
        """The UCI text of an engine's move, or None when it names no legal move.
        Coordinates (a promotion letter in either case, castling as O-O too) or SAN."""
        legal = board.legal_moves()
        move = board.parse_uci(text, legal)
        if move is None:
            try:
                move = board.parse_san(text, legal)
            except ValueError:
                return None
        return move.uci()


def edit_commands(fen):
    """The old "edit" way for an engine without setboard.  It loses the
    en-passant square; castling follows from kings and rooks at home."""
    board, side = fen.split()[:2]
    cmds = ["force"] + (["black"] if side == "b" else []) + ["edit", "#"]
    black = []
    for r, row in enumerate(board.split("/")):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
                continue
            square = "abcdefgh"[f] + str(8 - r)
            (cmds if ch.isupper() else black).append(ch.upper() + square)
            f += 1
    return cmds + ["c"] + black + ["."]


def make_engine(choice, label, cwd, options=(), log=None, polyglot_log=None):
    """The process of an EngineChoice: a UciEngine or an XboardEngine."""
    choice.prepare_folder(cwd)
    if choice.protocol == "uci":
        return UciEngine(label, choice.command(cwd), cwd, options, log)
    return XboardEngine(label, choice.command(cwd, polyglot_log), cwd, choice.init, options, log)
