"""One UCI search timed: the engine started afresh, its options and position
given, one "go", and the wall and CPU seconds and nodes of the search; the
positions the speed tools search (the search signature's, the peer table's)."""
import os
import re

from .engines import ROOT, UciEngine, cpu_seconds

NODES = re.compile(r"\bnodes (\d+)")

# The peer table's positions: (label, key, FEN).
PEER_POSITIONS = [
    ("start position", "startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("Kiwipete", "kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("WAC.039", "wac039", "r1br2k1/pp2bppp/2nppn2/8/2P1PB2/2N2P2/PqN1B1PP/R2Q1R1K w - - 0 1"),
    ("WAC.047", "wac047", "r1b2rk1/pp2bppp/2n1pn2/q5B1/2BP4/2N2N2/PP2QPPP/2R2RK1 b - - 0 1"),
]


def signature_positions():
    """The positions of the search signature, read from bench/Signature.cpp."""
    with open(os.path.join(ROOT, "bench", "Signature.cpp")) as f:
        text = f.read()
    block = text.split("Positions[] = {", 1)[1].split("};", 1)[0]
    return re.findall(r'"([^"]+)"', block)


def timed_search(engine, fen, go, options, cwd, timeout=3600.0):
    """(wall seconds, CPU seconds, nodes) of "go ..." (e.g. "depth 12",
    "movetime 1000") on the position, the options (NAME, VALUE) set first;
    the nodes are those of the last info line that gives them."""
    uci = UciEngine("engine", [engine], cwd, [f"{key}={value}" for key, value in options])
    uci.start()
    try:
        uci.send(f"position fen {fen}")
        uci.ready()
        before = cpu_seconds(uci.proc.pid)
        began = uci.send(f"go {go}")
        nodes = None

        def done(line):
            nonlocal nodes
            m = NODES.search(line)
            if line.startswith("info") and m:
                nodes = int(m.group(1))
            return line.startswith("bestmove")

        stamp, _ = uci.wait(done, timeout)
        used = cpu_seconds(uci.proc.pid) - before
    finally:
        uci.stop_process(30)
    if nodes is None:
        raise RuntimeError(f"no node count from {engine} on {fen}")
    return stamp - began, used, nodes
