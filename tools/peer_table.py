#!/usr/bin/env python3
"""Nodes per CPU second of Tarvolen and a few Debian chess engines.

Each engine gets a fresh process for each of four positions, spoken to in the
xboard protocol over pipes: it thinks about SECONDS on the position, and the
last thinking line before its move gives the depth and node count.  The CPU
time is read from /proc/<pid>/stat (user + system, all threads) when `go` is
sent and again as each thinking line arrives, so

    nodes per CPU second = nodes of the last line
                           / CPU used between `go` and that line

Start-up work (hash allocation, book loading) is left out, and so is the work
after the last line that no line reports (many engines print a line only when
an iteration or a root move finishes).  The CPU of the whole think, go to
move, is kept in results.tsv beside it.

Usually run through tools/peer-table.sh, which installs the engines first.
Every line both ways goes to OUT/<engine>-<position>.log; the tables go to
stdout and to OUT/summary.md.
"""

import argparse
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tarvolen_tools.engines import FEATURE_PAIR, EngineDied, EngineProcess, cpu_seconds, edit_commands  # noqa: E402
from tarvolen_tools.timing import PEER_POSITIONS as POSITIONS  # noqa: E402

# ---------------------------------------------------------------- engines
# cmd: the command ({tarvolen} and {seconds} are filled in).
# setup: commands sent after `new` (books off).
# st: whether `st SECONDS` sets the thinking time; False when the command line
#     does it instead.
ENGINES = {
    "tarvolen": dict(
        cmd=["{tarvolen}"], setup=[], st=True,
        note="no TConfig.txt, so 8 MB hash; its book is never used after setboard"),
    "hoichess": dict(
        cmd=["/usr/games/hoichess", "--xboard=on"], setup=["book close"], st=True,
        note="`book close` after new; hash 32M from its hoichess.rc"),
    "gnuchess": dict(
        cmd=["/usr/games/gnuchess", "--xboard"], setup=["book off"], st=True,
        note="`book off` after new; hash 256 MB from its gnuchess.ini"),
    "phalanx": dict(
        cmd=["/usr/games/phalanx", "-b-", "-l-", "-p-", "-f", "{seconds}"], setup=[], st=False,
        note="-b- (no book) -l- (no learning) -p- (no pondering) -f SECONDS: "
             "it takes `st` as an average and stops early"),
    "sjeng": dict(
        cmd=["/usr/games/sjeng"], setup=[], st=True,
        note="Debian ships no book for normal chess; hash from /etc/sjeng.rc"),
}

# depth score time(cs) nodes [pv]
THINKING = re.compile(r"^\s*(\d+)\s+(\S+)\s+(\d+)\s+(\d+)(?:\s+(.*))?$")
MOVE = re.compile(r"^\s*(?:move|My move is\s*:)\s+(\S+)")

# A pause after each command, as a person at a GUI would leave: gnuchess,
# given several lines in one burst, often leaves some unread until more input
# comes, and then never starts thinking on `go`.
COMMAND_GAP = 0.1
# Quiet before the first command, and how often an engine that stays silent
# after protover is started afresh.
STARTUP_PAUSE = 0.5
START_ATTEMPTS = 3


class Engine(EngineProcess):
    """One engine process (tools/tarvolen_tools/engines.py), each line it
    writes stamped with the time and the process's CPU as it arrives, every
    line both ways in the log with the time since the start."""

    def __init__(self, cmd, cwd, log):
        super().__init__("engine", cmd, cwd, cpu=True, env=dict(os.environ, HOME=cwd), merge_stderr=True)
        self.text_log = log
        self.t0 = time.monotonic()
        self.spawn()

    def now(self):
        return time.monotonic() - self.t0

    def send(self, text):
        self.text_log.write(f"{self.now():9.3f} > {text}\n")
        try:
            super().send(text)
        except EngineDied:
            self.text_log.write(f"{self.now():9.3f} ! write failed, the engine has gone\n")
            return False
        time.sleep(COMMAND_GAP)
        return True

    def next(self, deadline):
        """The next line as (cpu, text), None at the deadline; text None once
        the engine has closed its output."""
        wait = deadline - time.monotonic()
        if wait <= 0:
            return None
        try:
            item = self.get(wait)
        except EngineDied:
            return None, None
        if item is None:
            return None
        stamp, line, cpu = item
        self.text_log.write(f"{stamp - self.t0:9.3f} < {line}\n")
        return cpu, line

    def finish(self):
        """Ask it to quit; kill it if it lingers.  Returns the CPU of the
        whole process from wait4, or None."""
        self.send("quit")
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        end = time.monotonic() + 5
        while time.monotonic() < end:
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.proc.returncode = status
                return usage.ru_utime + usage.ru_stime
            time.sleep(0.05)
        self.text_log.write(f"{self.now():9.3f} ! no exit 5 s after quit, killing it\n")
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sig)
            except OSError:
                pass
            time.sleep(0.5)
            pid, status, usage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                self.proc.returncode = status
                return usage.ru_utime + usage.ru_stime
        return None


def measure(name, entry, label, key, fen, args, out_dir):
    """One engine, one position: a dict of what was seen."""
    work = os.path.join(out_dir, "work", f"{name}-{key}")
    os.makedirs(work, exist_ok=True)
    cmd = [part.format(tarvolen=args.tarvolen, seconds=args.seconds) for part in entry["cmd"]]
    result = dict(engine=name, position=label, depth=None, nodes=None, cs=None, cpu_line=None,
                  cpu_think=None, wall_think=None, cpu_process=None, move=None, status="ok")
    with open(os.path.join(out_dir, f"{name}-{key}.log"), "w", buffering=1) as log:
        log.write(f"# {' '.join(cmd)}  (in {work})\n")
        for attempt in range(1, START_ATTEMPTS + 1):
            try:
                eng = Engine(cmd, work, log)
            except EngineDied as e:
                log.write(f"# cannot start: {e}\n")
                result["status"] = "no start"
                return result
            features = handshake(eng)
            if features is not None or attempt == START_ATTEMPTS:
                break
            log.write(f"{eng.now():9.3f} ! not a line 3 s after protover, starting it again\n")
            eng.finish()
            log.write(f"# attempt {attempt + 1}\n")
        try:
            if features == "exited":
                result["status"] = "exited"
            else:
                think(eng, entry, features or {}, fen, args, result)
        finally:
            result["cpu_process"] = eng.finish()
    return result


def handshake(eng):
    """xboard, protover 2, then the features up to done=1.  Returns them as a
    dict, "exited" when the engine went away, None when it said nothing at
    all, not even before protover."""
    # gnuchess, given a line in its first moments, sometimes never reads it
    # and stays silent for good; half a second of quiet at the start avoids it.
    time.sleep(STARTUP_PAUSE)
    eng.send("xboard")
    eng.send("protover 2")
    # Wait for feature done=1.  An engine that sends no feature at all gets
    # 3 s; one that sent done=0 (or any feature) gets up to 30 s in all.
    features = {}
    heard = False
    start = time.monotonic()
    deadline = start + 3
    while True:
        item = eng.next(deadline)
        if item is None:
            break
        _, line = item
        if line is None:
            return "exited"
        heard = True
        if line.lstrip().startswith("feature"):
            deadline = start + 30
            # No accepted/rejected replies: none of these engines waits for
            # them, and a burst of them upsets gnuchess.
            for k, v in FEATURE_PAIR.findall(line):
                features[k] = v.strip('"')
            if features.get("done") == "1":
                break
    return features if heard else None


def think(eng, entry, features, fen, args, result):
    """Set the position up, `go`, and read the thinking up to the move."""
    eng.send("new")
    for c in entry["setup"]:
        eng.send(c)
    eng.send("force")
    eng.send("easy")
    eng.send("post")
    if entry["st"]:
        eng.send(f"st {args.seconds}")
    if features.get("setboard", "1") == "1":
        eng.send(f"setboard {fen}")
    else:
        for c in edit_commands(fen):
            eng.send(c)
    # Let the replies to the set-up arrive before the clock starts.
    settle = time.monotonic() + 0.3
    while eng.next(settle) not in (None, (None, None)):
        pass
    cpu_go = cpu_seconds(eng.proc.pid)
    t_go = time.monotonic()
    if cpu_go is None or not eng.send("go"):
        result["status"] = "exited"
        return
    deadline = t_go + 3 * args.seconds + 10
    last = None
    while True:
        item = eng.next(deadline)
        if item is None:
            result["status"] = "hang"
            eng.text_log.write(f"{eng.now():9.3f} ! no move within {3 * args.seconds + 10} s\n")
            break
        cpu, line = item
        if line is None:
            result["status"] = "exited"
            break
        m = THINKING.match(line)
        if m:
            last = (int(m.group(1)), int(m.group(3)), int(m.group(4)), cpu)
            continue
        m = MOVE.match(line)
        if m:
            result["move"] = m.group(1)
            now_cpu = cpu_seconds(eng.proc.pid)
            if now_cpu is not None:
                result["cpu_think"] = now_cpu - cpu_go
            result["wall_think"] = time.monotonic() - t_go
            break
    if last:
        result["depth"], result["cs"], result["nodes"], cpu = last
        if cpu is not None:
            result["cpu_line"] = cpu - cpu_go


def mnps(r):
    if r["status"] != "ok":
        return r["status"]
    if not r["nodes"] or not r["cpu_line"]:
        return "n/a"
    return f"{r['nodes'] / r['cpu_line'] / 1e6:.2f}"


def table(title, engines, results, cell):
    lines = [f"{title}", "", "| engine | " + " | ".join(p[0] for p in POSITIONS) + " |",
             "| --- |" + " ---: |" * len(POSITIONS)]
    for name in engines:
        cells = [cell(results[(name, p[1])]) for p in POSITIONS]
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--seconds", type=int, default=10, help="thinking time per position (default 10)")
    ap.add_argument("--out", required=True, help="folder for the logs and tables")
    ap.add_argument("--tarvolen", default="build/tarvolen", help="the Tarvolen binary")
    ap.add_argument("engines", nargs="*", help=f"any of {' '.join(ENGINES)} (default: all)")
    args = ap.parse_args()
    engines = args.engines or list(ENGINES)
    unknown = [e for e in engines if e not in ENGINES]
    if unknown or args.seconds < 1:
        ap.error(f"unknown engine(s): {' '.join(unknown)}" if unknown else "--seconds must be at least 1")
    args.tarvolen = os.path.abspath(args.tarvolen)
    out_dir = os.path.abspath(args.out)
    os.makedirs(out_dir, exist_ok=True)

    results = {}
    with open(os.path.join(out_dir, "results.tsv"), "w") as tsv:
        tsv.write("engine\tposition\tstatus\tmove\tdepth\tnodes\tengine_cs\tcpu_to_last_line\t"
                  "cpu_go_to_move\twall_go_to_move\tcpu_whole_process\n")
        for name in engines:
            for label, key, fen in POSITIONS:
                print(f"peer-table: {name} on {label} ...", file=sys.stderr, flush=True)
                r = measure(name, ENGINES[name], label, key, fen, args, out_dir)
                results[(name, key)] = r

                def f(v, fmt="{:.2f}"):
                    return "" if v is None else fmt.format(v)
                tsv.write("\t".join([name, label, r["status"], r["move"] or "", f(r["depth"], "{}"),
                                     f(r["nodes"], "{}"), f(r["cs"], "{}"), f(r["cpu_line"]),
                                     f(r["cpu_think"]), f(r["wall_think"]), f(r["cpu_process"])]) + "\n")
                tsv.flush()

    speed = table(f"Nodes per CPU second (millions), {args.seconds} s per position", engines, results, mnps)
    depth = table("Depth of the last thinking line", engines, results,
                  lambda r: "" if r["depth"] is None else str(r["depth"]))
    def command(n):
        return " ".join(part.format(tarvolen=args.tarvolen, seconds=args.seconds) for part in ENGINES[n]["cmd"])
    notes = "\n".join(f"- {n}: `{command(n)}`; {ENGINES[n]['note']}" for n in engines)
    text = f"{speed}\n\n{depth}\n\nEngines:\n{notes}\n"
    with open(os.path.join(out_dir, "summary.md"), "w") as f:
        f.write(text)
    print(text)
    print(f"Logs, results.tsv and summary.md: {out_dir}")
    bad = [r for r in results.values() if r["status"] != "ok"]
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
