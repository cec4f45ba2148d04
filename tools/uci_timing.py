"""One UCI search timed: the engine started afresh, its options and position
given, one "go", and the wall and CPU seconds and nodes of the search.
Shared by search-speed.py, time-to-depth.py and thread-scaling.py."""
import os
import re
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
NODES = re.compile(r"\bnodes (\d+)")


def signature_positions():
    """The positions of the search signature, read from bench/Signature.cpp."""
    with open(os.path.join(HERE, "..", "bench", "Signature.cpp")) as f:
        text = f.read()
    block = text.split("Positions[] = {", 1)[1].split("};", 1)[0]
    return re.findall(r'"([^"]+)"', block)


def cpu_seconds(pid):
    """User and system seconds the process has used, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def timed_search(engine, fen, go, options, cwd):
    """(wall seconds, CPU seconds, nodes) of "go ..." (e.g. "depth 12",
    "movetime 1000") on the position, the options set first; the nodes are
    those of the last info line that gives them."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=cwd)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    send("uci")
    for key, value in options:
        send(f"setoption name {key} value {value}")
    send(f"position fen {fen}")
    send("isready")
    for line in proc.stdout:
        if line.strip() == "readyok":
            break
    before = cpu_seconds(proc.pid)
    began = time.monotonic()
    send(f"go {go}")
    nodes = None
    for line in proc.stdout:
        if line.startswith("bestmove"):
            break
        m = NODES.search(line)
        if line.startswith("info") and m:
            nodes = int(m.group(1))
    wall = time.monotonic() - began
    used = cpu_seconds(proc.pid) - before
    send("quit")
    proc.wait(timeout=30)
    if nodes is None:
        raise RuntimeError(f"no node count from {engine} on {fen}")
    return wall, used, nodes
