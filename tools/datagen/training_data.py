#!/usr/bin/env python3
"""Reader of Tarvolen's training-data files (tools/datagen/TrainingData.h has
the layout) for a trainer written in Python.

    import training_data
    settings, games = training_data.read_file("data.tvd")   # the whole file
    for game in games:
        for r in game.records:
            r.squares, r.side_to_move, r.score, r.result ...

    training_data.py --dump FILE [--limit N]   the records as text, as
                                               tarvolen_datagen --dump prints them
    training_data.py --self-test               checks the reader on bytes it makes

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


def read_bytes(data: bytes, name: str = "data") -> Tuple[str, List[Game]]:
    """The settings text and the games of a whole file's bytes."""
    def fail(message: str):
        raise TrainingDataError(f"{name}: {message}")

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
    settings = data[HEADER_SIZE:HEADER_SIZE + length].decode("utf-8")
    at = HEADER_SIZE + length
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
    for message, samples in failures.items():
        for sample in samples:
            try:
                read_bytes(sample)
            except TrainingDataError as e:
                assert message in str(e), (message, str(e))
            else:
                raise AssertionError(f"accepted a file that should fail with '{message}'")
    print("training_data.py: self-test passed")
    return 0


def main(argv: List[str]) -> int:
    if argv[:1] == ["--self-test"]:
        return self_test()
    if len(argv) in (2, 4) and argv[0] == "--dump":
        limit = int(argv[3]) if len(argv) == 4 and argv[2] == "--limit" else None
        return dump(argv[1], limit)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
