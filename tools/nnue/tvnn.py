"""The learned evaluation's network outside the engine: its input features,
its quantised form, the .tvnn file and an integer inference that computes
exactly what the engine computes.  numpy only (no PyTorch), so that files
can be checked and networks evaluated where PyTorch is not installed.

Network: 768 inputs -> 256 hidden per perspective (one feature transformer
shared by both) -> clipped ReLU -> the side to move's half, then the
other's -> 1 output; eval = output * SCALE centipawns, side to move's view.

Feature of a man (colour c, kind k, real square s) seen from White:
    (c == White ? 0 : 384) + 64 * k + s
and from Black:
    (c == Black ? 0 : 384) + 64 * k + (s ^ 56)

File (little-endian):
     0  8  "TVLNNET1"
     8  4  u32 version 1        12  4  u32 inputs 768    16  4  u32 hidden 256
    20  4  u32 SCALE 400       24  4  u32 QA 255         28  4  u32 QB 64
    32  4  u32 description length D (at most 4096)
    36  D  description (UTF-8)
           W1q int16 [768][256] (input-major), b1q int16 [256],
           w2q int16 [512] (side to move's half first), b2q int32,
           u64 FNV-1a 64 of every byte before it
"""

import struct
from dataclasses import dataclass

import numpy as np

MAGIC = b"TVLNNET1"
VERSION = 1
INPUTS = 768
HIDDEN = 256
SCALE = 400
QA = 255
QB = 64
MAX_DESCRIPTION = 4096
HEADER = struct.Struct("<8s7I")
NO_FEATURE = -1   # padding of the feature lists
W2_LIMIT = 127 / 64   # |w2| <= this keeps the quantised output sum in int32
W1_LIMIT = 127        # |W1|, |b1| <= this keeps W1q, b1q in int16

FNV64_BASIS = 14695981039346656037
FNV64_PRIME = 1099511628211


class NetworkFileError(Exception):
    pass


# ---------------------------------------------------------------------------
# Features

def feature_indices(men: np.ndarray, man_squares: np.ndarray, perspective: int) -> np.ndarray:
    """Feature indices (int16, NO_FEATURE where no man) of men given as
    (..., 32) arrays of codes colour * 6 + kind (255 none) and their squares,
    seen from perspective 0 (White) or 1 (Black)."""
    men = men.astype(np.int32)
    squares = man_squares.astype(np.int32)
    present = men < 12
    colour = men // 6
    kind = men % 6
    if perspective == 0:
        index = np.where(colour == 0, 0, 384) + 64 * kind + squares
    else:
        index = np.where(colour == 1, 0, 384) + 64 * kind + (squares ^ 56)
    return np.where(present, index, NO_FEATURE).astype(np.int16)


def side_features(men: np.ndarray, man_squares: np.ndarray, side_to_move: np.ndarray):
    """(side to move's features, the other side's features), each (N, 32) int16."""
    white = feature_indices(men, man_squares, 0)
    black = feature_indices(men, man_squares, 1)
    black_to_move = (side_to_move == 1)[:, None]
    return np.where(black_to_move, black, white), np.where(black_to_move, white, black)


def mirror(men: np.ndarray, man_squares: np.ndarray, side_to_move: np.ndarray):
    """The colour mirror: the board flipped vertically, colours swapped and the
    other side to move."""
    present = men < 12
    men_m = np.where(present, (men.astype(np.int32) + 6) % 12, men).astype(np.uint8)
    squares_m = np.where(present, man_squares.astype(np.int32) ^ 56, man_squares).astype(np.uint8)
    return men_m, squares_m, (1 - side_to_move).astype(np.uint8)


# ---------------------------------------------------------------------------
# The quantised network and its file

@dataclass
class QuantisedNetwork:
    w1: np.ndarray    # (768, 256) int16
    b1: np.ndarray    # (256,) int16
    w2: np.ndarray    # (512,) int16
    b2: int           # int32
    description: str = ""


def quantise(w1, b1, w2, b2, description: str = "") -> QuantisedNetwork:
    """The quantised network of float weights W1 (768, 256), b1 (256,),
    w2 (512,), b2; refuses weights out of the ranges the integer inference
    needs."""
    w1, b1, w2 = (np.asarray(a, dtype=np.float64) for a in (w1, b1, w2))
    if w1.shape != (INPUTS, HIDDEN) or b1.shape != (HIDDEN,) or w2.shape != (2 * HIDDEN,):
        raise ValueError(f"weights of the wrong shapes: {w1.shape}, {b1.shape}, {w2.shape}")
    if np.abs(w1).max() > W1_LIMIT or np.abs(b1).max() > W1_LIMIT:
        raise ValueError("a feature weight or bias beyond +-127")
    if np.abs(w2).max() > W2_LIMIT + 1e-6:
        raise ValueError("an output weight beyond +-127/64")
    return QuantisedNetwork(np.round(w1 * QA).astype(np.int16), np.round(b1 * QA).astype(np.int16),
                            np.round(w2 * QB).astype(np.int16), int(np.round(float(b2) * QA * QB)),
                            description)


def fnv64(data: bytes) -> int:
    """FNV-1a 64 of the bytes: eight interleaved lanes would not give the
    same hash, so this is the plain loop, on a bytes object of ~400 KB."""
    h = FNV64_BASIS
    prime = FNV64_PRIME
    for b in data:
        h = ((h ^ b) * prime) & 0xFFFFFFFFFFFFFFFF
    return h


def encode(net: QuantisedNetwork) -> bytes:
    text = net.description.encode("utf-8")
    if len(text) > MAX_DESCRIPTION:
        raise ValueError(f"a description of {len(text)} bytes (at most {MAX_DESCRIPTION})")
    if not -2**31 <= net.b2 < 2**31:
        raise ValueError("the output bias does not fit in 32 bits")
    body = (HEADER.pack(MAGIC, VERSION, INPUTS, HIDDEN, SCALE, QA, QB, len(text)) + text +
            np.ascontiguousarray(net.w1, dtype="<i2").tobytes() + np.ascontiguousarray(net.b1, dtype="<i2").tobytes() +
            np.ascontiguousarray(net.w2, dtype="<i2").tobytes() + struct.pack("<i", net.b2))
    return body + struct.pack("<Q", fnv64(body))


def expected_size(description_length: int) -> int:
    return HEADER.size + description_length + 2 * (INPUTS * HIDDEN + HIDDEN + 2 * HIDDEN) + 4 + 8


def decode(data: bytes, name: str = "network") -> QuantisedNetwork:
    """The network of a file's bytes; NetworkFileError says what is wrong
    with a file that is not exactly one."""
    def fail(message: str):
        raise NetworkFileError(f"{name}: {message}")

    if len(data) < HEADER.size:
        fail(f"truncated: {len(data)} bytes, shorter than the header")
    magic, version, inputs, hidden, scale, qa, qb, length = HEADER.unpack_from(data, 0)
    if magic != MAGIC:
        fail('not a Tarvolen network file (no "TVLNNET1" at its start)')
    if version != VERSION:
        fail(f"format version {version}; this program reads version {VERSION}")
    if (inputs, hidden) != (INPUTS, HIDDEN):
        fail(f"a network of {inputs} inputs and {hidden} hidden; this program reads {INPUTS} and {HIDDEN}")
    if (scale, qa, qb) != (SCALE, QA, QB):
        fail(f"constants SCALE {scale}, QA {qa}, QB {qb}; this program reads {SCALE}, {QA}, {QB}")
    if length > MAX_DESCRIPTION:
        fail(f"a description of {length} bytes (at most {MAX_DESCRIPTION})")
    if len(data) != expected_size(length):
        fail(f"{'truncated' if len(data) < expected_size(length) else 'too long'}: "
             f"{len(data)} bytes, the header says {expected_size(length)}")
    stored = struct.unpack_from("<Q", data, len(data) - 8)[0]
    if fnv64(data[:-8]) != stored:
        fail("damaged: wrong hash")
    try:
        description = data[HEADER.size:HEADER.size + length].decode("utf-8")
    except UnicodeDecodeError:
        fail("damaged: the description is no UTF-8 text")
    at = HEADER.size + length
    w1 = np.frombuffer(data, dtype="<i2", count=INPUTS * HIDDEN, offset=at).reshape(INPUTS, HIDDEN)
    at += 2 * INPUTS * HIDDEN
    b1 = np.frombuffer(data, dtype="<i2", count=HIDDEN, offset=at)
    at += 2 * HIDDEN
    w2 = np.frombuffer(data, dtype="<i2", count=2 * HIDDEN, offset=at)
    at += 4 * HIDDEN
    b2 = struct.unpack_from("<i", data, at)[0]
    return QuantisedNetwork(w1.astype(np.int16), b1.astype(np.int16), w2.astype(np.int16), b2, description)


def write_file(path: str, net: QuantisedNetwork) -> None:
    with open(path, "wb") as f:
        f.write(encode(net))


def read_file(path: str) -> QuantisedNetwork:
    with open(path, "rb") as f:
        return decode(f.read(), path)


# ---------------------------------------------------------------------------
# Inference

def accumulators(net: QuantisedNetwork, features: np.ndarray) -> np.ndarray:
    """int16 accumulators (N, 256): b1q plus the feature rows, with the
    wrap-around of int16 sums (which a sane network never reaches)."""
    present = features >= 0
    rows = net.w1.astype(np.int64)[np.where(present, features, 0)]         # (N, 32, 256)
    total = net.b1.astype(np.int64) + (rows * present[:, :, None]).sum(axis=1)
    return total.astype(np.int16)   # modulo 2^16, as int16 additions in the engine


def evaluate(net: QuantisedNetwork, stm: np.ndarray, other: np.ndarray, chunk: int = 2048) -> np.ndarray:
    """Centipawns from the side to move's view (int64, N), as the engine
    computes them: clipped accumulators times w2q summed in int32, plus b2q,
    times SCALE / (QA * QB) with the division truncating toward zero."""
    out = np.empty(len(stm), dtype=np.int64)
    w2 = net.w2.astype(np.int32)
    for begin in range(0, len(stm), chunk):
        end = min(begin + chunk, len(stm))
        h_stm = np.clip(accumulators(net, stm[begin:end]).astype(np.int32), 0, QA)
        h_other = np.clip(accumulators(net, other[begin:end]).astype(np.int32), 0, QA)
        total = (h_stm * w2[:HIDDEN]).sum(axis=1, dtype=np.int32) + \
            (h_other * w2[HIDDEN:]).sum(axis=1, dtype=np.int32) + np.int32(net.b2)
        scaled = total.astype(np.int64) * SCALE
        out[begin:end] = np.sign(scaled) * (np.abs(scaled) // (QA * QB))
    return out


def float_evaluate_hidden(w1, b1, features: np.ndarray) -> np.ndarray:
    """The float accumulators (N, 256) before the clamp."""
    w1 = np.asarray(w1, dtype=np.float64)
    present = features >= 0
    return np.asarray(b1, dtype=np.float64) + (w1[np.where(present, features, 0)] * present[:, :, None]).sum(axis=1)


def float_evaluate(w1, b1, w2, b2, stm: np.ndarray, other: np.ndarray) -> np.ndarray:
    """The float network's output in centipawns (float64, N), for float
    weights as quantise() takes them."""
    w2 = np.asarray(w2, dtype=np.float64)
    h_stm = np.clip(float_evaluate_hidden(w1, b1, stm), 0.0, 1.0)
    h_other = np.clip(float_evaluate_hidden(w1, b1, other), 0.0, 1.0)
    return (h_stm @ w2[:HIDDEN] + h_other @ w2[HIDDEN:] + float(b2)) * SCALE


# ---------------------------------------------------------------------------
# Positions given as FEN (for checks by hand)

LETTERS = "PNBRQKpnbrqk"


def fen_men(fen: str):
    """(men (32,) uint8, squares (32,) uint8, side to move) of a FEN's
    placement and side fields, in rising square order."""
    fields = fen.split()
    placement, side = fields[0], fields[1] if len(fields) > 1 else "w"
    board = {}
    ranks = placement.split("/")
    if len(ranks) != 8 or side not in ("w", "b"):
        raise ValueError(f"not a FEN: {fen}")
    for r, text in enumerate(ranks):
        file = 0
        for ch in text:
            if ch.isdigit():
                file += int(ch)
            else:
                board[(7 - r) * 8 + file] = LETTERS.index(ch)
                file += 1
        if file != 8:
            raise ValueError(f"not a FEN: {fen}")
    if len(board) > 32:
        raise ValueError(f"more than 32 men: {fen}")
    men = np.full(32, 255, dtype=np.uint8)
    squares = np.full(32, 64, dtype=np.uint8)
    for i, s in enumerate(sorted(board)):
        men[i], squares[i] = board[s], s
    return men, squares, 0 if side == "w" else 1


def evaluate_fens(net: QuantisedNetwork, fens) -> np.ndarray:
    men, squares, sides = zip(*(fen_men(f) for f in fens))
    stm, other = side_features(np.stack(men), np.stack(squares), np.array(sides))
    return evaluate(net, stm, other)


# Positions whose scores --check prints, for comparing two implementations.
CHECK_FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "8/8/4k3/8/2Q5/8/4K3/8 w - - 0 1",
    "8/8/4k3/8/2Q5/8/4K3/8 b - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
]


# ---------------------------------------------------------------------------
# Rounding of the output layer

def hidden_activations(net: QuantisedNetwork, stm: np.ndarray, other: np.ndarray, chunk: int = 2048) -> np.ndarray:
    """The clipped integer activations (N, 512): the side to move's, then the other's."""
    parts = []
    for begin in range(0, len(stm), chunk):
        end = begin + chunk
        parts.append(np.concatenate([np.clip(accumulators(net, stm[begin:end]), 0, QA),
                                     np.clip(accumulators(net, other[begin:end]), 0, QA)], axis=1))
    return np.concatenate(parts).astype(np.float64)


def refine_output_rounding(net: QuantisedNetwork, stm: np.ndarray, other: np.ndarray, float_cp: np.ndarray,
                           sweeps: int = 4) -> QuantisedNetwork:
    """The network with w2q and b2q chosen, from their rounded values, to
    bring the integer output closer to the float model's (float_cp,
    centipawns) on these positions: coordinate descent on the squared
    difference, one integer step per weight at a time.  Rounding each of the
    512 output weights on its own leaves an error of up to 1/128 on each,
    which the activations (all of them >= 0) add up to an offset of tens of
    centipawns; this takes it out."""
    h = hidden_activations(net, stm, other)
    w2 = net.w2.astype(np.int64).copy()
    b2 = int(net.b2)
    target = float_cp * (QA * QB) / SCALE
    residual = h @ w2 + b2 - target
    norms = (h * h).sum(axis=0)
    for _ in range(sweeps):
        changed = 0
        shift = -int(np.round(residual.mean()))
        b2 += shift
        residual += shift
        for j in range(2 * HIDDEN):
            if norms[j] == 0:
                continue
            step = int(np.round(-(h[:, j] @ residual) / norms[j]))
            step = int(np.clip(w2[j] + step, -127, 127)) - w2[j]
            if step:
                w2[j] += step
                residual += step * h[:, j]
                changed += 1
        if not changed:
            break
    shift = -int(np.round(residual.mean()))
    return QuantisedNetwork(net.w1, net.b1, w2.astype(np.int16), b2 + shift, net.description)
