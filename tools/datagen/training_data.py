#!/usr/bin/env python3
"""Reader of Tarvolen's training-data files (tools/datagen/TrainingData.h has
the layout) for a trainer written in Python.

    import training_data
    settings, games = training_data.read_file("data.tvd")   # the whole file
    for game in games:
        for r in game.records:
            r.squares, r.side_to_move, r.score, r.result ...

    arrays = training_data.read_arrays("data.tvd")   # every record at once, as
                                                     # numpy arrays (fast; needs numpy)
    training_data.py --dump FILE [--limit N]   the records as text, as
                                               tarvolen_datagen --dump prints them
    training_data.py --self-test               checks the reader on bytes it makes
    training_data.py --self-test-arrays        the same, exit 77 (skipped) without numpy

A foreign, damaged or truncated file raises TrainingDataError, as the C++
reader refuses it.
"""

import struct
import sys
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

MAGIC = b"TVLNDATA"
BLOCK_MAGIC = b"GAME"
VERSION = 1
RECORD_SIZE = 32
HEADER_SIZE = 16
BLOCK_HEADER_SIZE = 16
MAX_SETTINGS = 1 << 16

NO_MAN = 0xFF
NO_SQUARE = 64
LETTERS = "PNBRQKpnbrqk"
WHITE_KING_SIDE, WHITE_QUEEN_SIDE, BLACK_KING_SIDE, BLACK_QUEEN_SIDE = 1, 2, 4, 8


class TrainingDataError(Exception):
    pass


@dataclass
class Record:
    squares: List[int]          # 64 entries, a1 = 0: colour * 6 + kind, or NO_MAN
    side_to_move: int           # 0 White, 1 Black
    castling: int               # WHITE_KING_SIDE | ...
    en_passant: int             # 0..63, NO_SQUARE none
    halfmove_clock: int
    result: int                 # White's view: 1, 0, -1
    score: int                  # centipawns, side to move's view
    ply: int

    def fen(self) -> str:
        ranks = []
        for rank in range(7, -1, -1):
            text, empty = "", 0
            for file in range(8):
                man = self.squares[rank * 8 + file]
                if man == NO_MAN:
                    empty += 1
                    continue
                if empty:
                    text += str(empty)
                empty = 0
                text += LETTERS[man]
            if empty:
                text += str(empty)
            ranks.append(text)
        castling = "".join(letter for bit, letter in ((WHITE_KING_SIDE, "K"), (WHITE_QUEEN_SIDE, "Q"),
                                                       (BLACK_KING_SIDE, "k"), (BLACK_QUEEN_SIDE, "q"))
                           if self.castling & bit) or "-"
        ep = "-" if self.en_passant >= 64 else "abcdefgh"[self.en_passant % 8] + str(self.en_passant // 8 + 1)
        side = "w" if self.side_to_move == 0 else "b"
        return f"{'/'.join(ranks)} {side} {castling} {ep} {self.halfmove_clock} {self.ply // 2 + 1}"


@dataclass
class Game:
    number: int
    result: int
    ending: int
    records: List[Record] = field(default_factory=list)


def fnv32(data: bytes, h: int = 2166136261) -> int:
    for b in data:
        h ^= b
        h = (h * 16777619) & 0xFFFFFFFF
    return h


def decode_record(data: bytes) -> Record:
    occupied = struct.unpack_from("<Q", data, 0)[0]
    count = bin(occupied).count("1")
    if count > 32:
        raise TrainingDataError("more than 32 men")
    squares = [NO_MAN] * 64
    index = 0
    kings = [0, 0]
    for square in range(64):
        if not (occupied >> square) & 1:
            continue
        byte = data[8 + index // 2]
        man = byte & 15 if index % 2 == 0 else byte >> 4
        if man > 11:
            raise TrainingDataError("a man code above 11")
        if man % 6 == 5:
            kings[man // 6] += 1
        squares[square] = man
        index += 1
    for k in range(count, 32):
        byte = data[8 + k // 2]
        if (byte & 15 if k % 2 == 0 else byte >> 4) != 0:
            raise TrainingDataError("a man code beyond the occupied squares")
    if kings != [1, 1]:
        raise TrainingDataError("not one king a side")
    flags = data[24]
    if flags >> 5:
        raise TrainingDataError("unknown flag bits")
    side = flags & 1
    ep = data[25]
    if ep != NO_SQUARE and (ep > 63 or ep // 8 != (5 if side == 0 else 2)):
        raise TrainingDataError("an en-passant square off its rank")
    result = struct.unpack_from("<b", data, 27)[0]
    if result not in (-1, 0, 1):
        raise TrainingDataError("a result other than 1, 0 or -1")
    score, ply = struct.unpack_from("<hH", data, 28)
    return Record(squares, side, (flags >> 1) & 15, ep, data[26], result, score, ply)


def read_header(data: bytes, fail) -> Tuple[str, int]:
    """The settings text and where the first block begins; fail(message) on a fault."""
    if not data:
        fail("truncated: the file is empty")
    if data[:8] != MAGIC[:len(data[:8])]:
        fail('not a Tarvolen training-data file (no "TVLNDATA" at its start)')
    if len(data) < HEADER_SIZE:
        fail("truncated: the header is cut short")
    version, record_size, length = struct.unpack_from("<HHI", data, 8)
    if version != VERSION:
        fail(f"format version {version}; this program reads version {VERSION}")
    if record_size != RECORD_SIZE:
        fail(f"records of {record_size} bytes; this program reads {RECORD_SIZE}")
    if length > MAX_SETTINGS:
        fail(f"damaged header: a settings text of {length} bytes")
    if len(data) < HEADER_SIZE + length:
        fail("truncated: the header's settings text is cut short")
    return data[HEADER_SIZE:HEADER_SIZE + length].decode("utf-8"), HEADER_SIZE + length


def read_bytes(data: bytes, name: str = "data") -> Tuple[str, List[Game]]:
    """The settings text and the games of a whole file's bytes."""
    def fail(message: str):
        raise TrainingDataError(f"{name}: {message}")

    settings, at = read_header(data, fail)
    games = []
    while at < len(data):
        where = f" at byte {at}"
        head = data[at:at + BLOCK_HEADER_SIZE]
        if len(head) < BLOCK_HEADER_SIZE:
            fail("truncated: a game block cut short" + where)
        if head[:4] != BLOCK_MAGIC:
            fail("damaged: no game block" + where)
        number, count, result, ending, checksum = struct.unpack_from("<IHbBI", head, 4)
        body = data[at + BLOCK_HEADER_SIZE:at + BLOCK_HEADER_SIZE + count * RECORD_SIZE]
        if len(body) < count * RECORD_SIZE:
            fail(f"truncated: game {number} cut short" + where)
        if fnv32(body, fnv32(head[:12])) != checksum:
            fail(f"damaged: wrong checksum of game {number}" + where)
        if result not in (-1, 0, 1):
            fail("damaged: a game result other than 1, 0 or -1" + where)
        game = Game(number, result, ending)
        for i in range(count):
            try:
                game.records.append(decode_record(body[i * RECORD_SIZE:(i + 1) * RECORD_SIZE]))
            except TrainingDataError as e:
                fail(f"damaged: record {i} of game {number}: {e}")
        games.append(game)
        at += BLOCK_HEADER_SIZE + len(body)
    return settings, games


def read_file(path: str) -> Tuple[str, List[Game]]:
    with open(path, "rb") as f:
        return read_bytes(f.read(), path)


@dataclass
class RecordArrays:
    """Every record of a file as numpy arrays, one row a record, in file order."""
    settings: str
    squares: "np.ndarray"        # (N, 64) uint8: colour * 6 + kind, or NO_MAN
    men: "np.ndarray"            # (N, 32) uint8: the men in rising square order, NO_MAN after the last
    man_squares: "np.ndarray"    # (N, 32) uint8: the square of each of those men, NO_SQUARE after the last
    side_to_move: "np.ndarray"   # (N,) uint8: 0 White, 1 Black
    castling: "np.ndarray"       # (N,) uint8
    en_passant: "np.ndarray"     # (N,) uint8, NO_SQUARE none
    halfmove_clock: "np.ndarray"  # (N,) uint8
    result: "np.ndarray"         # (N,) int8, White's view: 1, 0, -1
    score: "np.ndarray"          # (N,) int16, centipawns, side to move's view
    ply: "np.ndarray"            # (N,) uint16
    game: "np.ndarray"           # (N,) uint32: the number of the record's game
    cut_bytes: int = 0           # bytes of an incomplete last block left out (cut_tail=True)

    def __len__(self) -> int:
        return len(self.score)


def read_arrays_bytes(data: bytes, name: str = "data", cut_tail: bool = False) -> RecordArrays:
    """The records of a whole file's bytes, decoded and checked for all of
    them at once with numpy: the same checks and messages as read_bytes.
    With cut_tail a last block cut short (a file still being written) is
    left out and counted in cut_bytes instead of refused."""
    import numpy as np

    def fail(message: str):
        raise TrainingDataError(f"{name}: {message}")

    settings, at = read_header(data, fail)
    starts, counts, numbers, results = [], [], [], []
    cut = 0
    while at < len(data):
        where = f" at byte {at}"
        head = data[at:at + BLOCK_HEADER_SIZE]
        if len(head) < BLOCK_HEADER_SIZE:
            if cut_tail and BLOCK_MAGIC.startswith(head[:4]):
                cut = len(data) - at
                break
            fail("truncated: a game block cut short" + where)
        if head[:4] != BLOCK_MAGIC:
            fail("damaged: no game block" + where)
        number, count, result = struct.unpack_from("<IHb", head, 4)
        end = at + BLOCK_HEADER_SIZE + count * RECORD_SIZE
        if end > len(data):
            if cut_tail:
                cut = len(data) - at
                break
            fail(f"truncated: game {number} cut short" + where)
        if result not in (-1, 0, 1):
            fail("damaged: a game result other than 1, 0 or -1" + where)
        starts.append(at)
        counts.append(count)
        numbers.append(number)
        at = end

    buf = np.frombuffer(data, dtype=np.uint8)
    starts_a = np.array(starts, dtype=np.int64)
    counts_a = np.array(counts, dtype=np.int64)
    # FNV-1a of every block at once: byte j of all blocks long enough, the
    # longest first so that those still going are a prefix.
    if len(starts):
        order = np.argsort(-counts_a, kind="stable")
        s_sorted = starts_a[order]
        lengths = 12 + counts_a[order] * RECORD_SIZE
        h = np.full(len(starts), 2166136261, dtype=np.uint32)
        prime = np.uint32(16777619)
        going = len(starts)
        for j in range(int(lengths[0])):
            while lengths[going - 1] <= j:
                going -= 1
            offset = j if j < 12 else j + 4   # the checksum itself is not hashed
            h[:going] ^= buf[s_sorted[:going] + offset]
            h[:going] *= prime
        stored = buf[(s_sorted[:, None] + np.arange(12, 16)[None, :])].copy().view("<u4").reshape(-1)
        bad = np.nonzero(h != stored)[0]
        if len(bad):
            b = order[bad[0]]
            fail(f"damaged: wrong checksum of game {numbers[b]} at byte {starts[b]}")

    total = int(counts_a.sum())
    block_of = np.repeat(np.arange(len(starts)), counts_a)
    first = np.cumsum(counts_a) - counts_a
    rec_start = starts_a[block_of] + BLOCK_HEADER_SIZE + (np.arange(total) - first[block_of]) * RECORD_SIZE
    rec = buf[rec_start[:, None] + np.arange(RECORD_SIZE)[None, :]]          # (N, 32)

    def fail_record(mask, message: str):
        bad = np.nonzero(mask)[0]
        if len(bad):
            r = bad[0]
            b = block_of[r]
            fail(f"damaged: record {r - first[b]} of game {numbers[b]}: {message} at byte {starts[b]}")

    occupied = np.unpackbits(rec[:, 0:8], axis=1, bitorder="little").astype(bool)  # (N, 64)
    count = occupied.sum(axis=1)
    fail_record(count > 32, "more than 32 men")
    nibbles = np.empty((total, 32), dtype=np.uint8)
    nibbles[:, 0::2] = rec[:, 8:24] & 15
    nibbles[:, 1::2] = rec[:, 8:24] >> 4
    used = np.arange(32)[None, :] < count[:, None]
    fail_record((used & (nibbles > 11)).any(axis=1), "a man code above 11")
    fail_record((~used & (nibbles != 0)).any(axis=1), "a man code beyond the occupied squares")
    men = np.where(used, nibbles, NO_MAN).astype(np.uint8)
    kings_white = (men == 5).sum(axis=1)
    kings_black = (men == 11).sum(axis=1)
    fail_record((kings_white != 1) | (kings_black != 1), "not one king a side")
    rows, cols = np.nonzero(occupied)                      # rising squares within each row
    man_squares = np.full((total, 32), NO_SQUARE, dtype=np.uint8)
    row_first = np.cumsum(count) - count
    man_squares[rows, np.arange(len(rows)) - row_first[rows]] = cols
    squares = np.full((total, 64), NO_MAN, dtype=np.uint8)
    squares[rows, cols] = men[rows, np.arange(len(rows)) - row_first[rows]]
    flags = rec[:, 24]
    fail_record(flags >> 5 != 0, "unknown flag bits")
    side = flags & 1
    ep = rec[:, 25]
    fail_record((ep != NO_SQUARE) & ((ep > 63) | (ep // 8 != np.where(side == 0, 5, 2))),
                "an en-passant square off its rank")
    result = rec[:, 27].view(np.int8)
    fail_record((result < -1) | (result > 1), "a result other than 1, 0 or -1")
    score = rec[:, 28:30].copy().view("<i2").reshape(-1)
    ply = rec[:, 30:32].copy().view("<u2").reshape(-1)
    return RecordArrays(settings, squares, men, man_squares, side.astype(np.uint8), ((flags >> 1) & 15).astype(np.uint8),
                        ep.copy(), rec[:, 26].copy(), result.copy(), score.astype(np.int16), ply.astype(np.uint16),
                        np.array(numbers, dtype=np.uint32)[block_of], cut)


def read_arrays(path: str, cut_tail: bool = False) -> RecordArrays:
    with open(path, "rb") as f:
        return read_arrays_bytes(f.read(), path, cut_tail)


def dump(path: str, limit: Optional[int]) -> int:
    try:
        settings, games = read_file(path)
    except (TrainingDataError, OSError) as e:
        print(f"training_data.py: {e}", file=sys.stderr)
        return 1
    print(f"# {settings}")
    shown = 0
    for game in games:
        if limit is not None and shown >= limit:
            break
        print(f"game {game.number} result {game.result} ending {game.ending} records {len(game.records)}")
        for r in game.records:
            if limit is not None and shown >= limit:
                break
            print(f"{r.fen()} | {r.score} | {r.result} | {r.ply}")
            shown += 1
    return 0


# ---------------------------------------------------------------------------
# Self-test on bytes made here

def encode_record(r: Record) -> bytes:
    occupied, nibbles = 0, []
    for square, man in enumerate(r.squares):
        if man != NO_MAN:
            occupied |= 1 << square
            nibbles.append(man)
    packed = bytearray(16)
    for i, man in enumerate(nibbles):
        packed[i // 2] |= man << (0 if i % 2 == 0 else 4)
    return (struct.pack("<Q", occupied) + bytes(packed) +
            struct.pack("<BBBbhH", r.side_to_move | (r.castling << 1), r.en_passant, r.halfmove_clock,
                        r.result, r.score, r.ply))


def encode_file(settings: str, games: List[Game]) -> bytes:
    text = settings.encode("utf-8")
    out = bytearray(MAGIC + struct.pack("<HHI", VERSION, RECORD_SIZE, len(text)) + text)
    for g in games:
        body = b"".join(encode_record(r) for r in g.records)
        head = BLOCK_MAGIC + struct.pack("<IHbB", g.number, len(g.records), g.result, g.ending)
        out += head + struct.pack("<I", fnv32(body, fnv32(head))) + body
    return bytes(out)


def self_test() -> int:
    squares = [NO_MAN] * 64
    for square, man in ((4, 5), (60, 11), (36, 0), (35, 6), (0, 3)):   # Ke1 Ke8 Pe5 pd5 Ra1
        squares[square] = man
    record = Record(squares, 0, WHITE_QUEEN_SIDE, 43, 0, 1, -37, 41)
    expected_fen = "4k3/8/8/3pP3/8/8/8/R3K3 w Q d6 0 21"
    assert record.fen() == expected_fen, record.fen()
    data = encode_file("seed=1", [Game(0, 1, 6, [record]), Game(1, 0, 7, [])])
    settings, games = read_bytes(data)
    assert settings == "seed=1"
    assert [g.number for g in games] == [0, 1] and games[0].records[0] == record
    failures = {
        "truncated": [data[:n] for n in (3, 12, len(data) - 1, len(data) - 20)],
        "not a Tarvolen": [b"PK\x03\x04 not ours", b"\x89PNG\r\n"],
        "wrong checksum": [data[:-40] + bytes([data[-40] ^ 1]) + data[-39:]],
        "format version": [data[:8] + b"\x02" + data[9:]],
    }
    try:
        import numpy  # noqa: F401
        readers = [read_bytes, read_arrays_bytes]
    except ImportError:
        readers = [read_bytes]
    bad = bytearray(encode_file("", [Game(0, 1, 6, [record])]))
    bad[HEADER_SIZE + BLOCK_HEADER_SIZE + 8] = 0x3C   # the first man's code 12
    failures["a man code above 11"] = [fix_checksum(bytes(bad), HEADER_SIZE)]
    for reader in readers:
        for message, samples in failures.items():
            for sample in samples:
                try:
                    reader(sample)
                except TrainingDataError as e:
                    assert message in str(e), (reader.__name__, message, str(e))
                else:
                    raise AssertionError(f"{reader.__name__} accepted a file that should fail with '{message}'")
    if len(readers) == 2:
        arrays_self_test(data, record)
        print("training_data.py: self-test passed (both readers)")
    else:
        print("training_data.py: self-test passed (record reader; numpy is missing, so the array reader was not tested)")
    return 0


def fix_checksum(data: bytes, at: int) -> bytes:
    """The bytes with the checksum of the block at 'at' made right again."""
    count = struct.unpack_from("<H", data, at + 8)[0]
    body = data[at + BLOCK_HEADER_SIZE:at + BLOCK_HEADER_SIZE + count * RECORD_SIZE]
    return data[:at + 12] + struct.pack("<I", fnv32(body, fnv32(data[at:at + 12]))) + data[at + 16:]


def arrays_self_test(data: bytes, record: Record) -> None:
    """The array reader reads what the record reader reads, and cuts an
    incomplete last block only when asked to."""
    other = Record([NO_MAN] * 64, 1, 0, NO_SQUARE, 12, -1, 250, 90)
    for square, man in ((6, 5), (62, 11), (21, 1), (45, 10), (54, 6)):
        other.squares[square] = man
    games = [Game(3, -1, 6, [record, other, other]), Game(4, 0, 7, []), Game(5, 1, 1, [other])]
    whole = encode_file("x=1", games)
    arrays = read_arrays_bytes(whole)
    expected = [(g.number, r) for g in games for r in g.records]
    assert len(arrays) == len(expected) and arrays.settings == "x=1"
    for i, (number, r) in enumerate(expected):
        got = Record(list(map(int, arrays.squares[i])), int(arrays.side_to_move[i]), int(arrays.castling[i]),
                     int(arrays.en_passant[i]), int(arrays.halfmove_clock[i]), int(arrays.result[i]),
                     int(arrays.score[i]), int(arrays.ply[i]))
        assert got == r and arrays.game[i] == number, (i, got, r)
        men = [(s, m) for s, m in enumerate(r.squares) if m != NO_MAN]
        assert list(arrays.men[i][:len(men)]) == [m for _, m in men] and all(arrays.men[i][len(men):] == NO_MAN)
        assert list(arrays.man_squares[i][:len(men)]) == [s for s, _ in men]
    cut = whole[:-5]
    try:
        read_arrays_bytes(cut)
        raise AssertionError("read a file cut short")
    except TrainingDataError as e:
        assert "truncated" in str(e)
    arrays = read_arrays_bytes(cut, cut_tail=True)
    assert len(arrays) == 3 and arrays.cut_bytes == BLOCK_HEADER_SIZE + RECORD_SIZE - 5


def main(argv: List[str]) -> int:
    if argv[:1] == ["--self-test"]:
        return self_test()
    if argv[:1] == ["--self-test-arrays"]:   # exit 77 (skipped) without numpy
        try:
            import numpy  # noqa: F401
        except ImportError:
            print("training_data.py: numpy is missing (Debian: apt-get install python3-numpy); skipped")
            return 77
        return self_test()
    if len(argv) in (2, 4) and argv[0] == "--dump":
        limit = int(argv[3]) if len(argv) == 4 and argv[2] == "--limit" else None
        return dump(argv[1], limit)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
