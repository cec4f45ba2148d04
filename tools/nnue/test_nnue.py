#!/usr/bin/python3
"""Tests of the network file, the features, the integer inference and the
trainer (CTest runs them; README.md says what each group needs).

    test_nnue.py --numpy   the file, the features and the integer inference (numpy)
    test_nnue.py --torch   the PyTorch model against the integer inference, and a
                           tiny training run end to end (numpy and PyTorch)
    test_nnue.py --cpp PROGRAM   the C++ trainer (tarvolen_nnue_trainer) reads and
                           splits the data as train.py does, and learns (numpy)

Exit 77 (CTest: skipped) when what a group needs is not installed.
"""

import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "datagen"))
SKIPPED = 77

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAILED: {message}")


def random_network(rng, np, tvnn, description="a test network"):
    return tvnn.QuantisedNetwork(rng.integers(-60, 61, size=(768, 256)).astype(np.int16),
                                 rng.integers(0, 200, size=256).astype(np.int16),
                                 rng.integers(-127, 128, size=512).astype(np.int16),
                                 int(rng.integers(-50000, 50000)), description)


def random_positions(rng, np, count):
    """(men, squares, side to move) of random positions: both kings and up
    to 30 other men on distinct squares, in rising square order."""
    men = np.full((count, 32), 255, dtype=np.uint8)
    squares = np.full((count, 32), 64, dtype=np.uint8)
    sides = rng.integers(0, 2, size=count).astype(np.uint8)
    for i in range(count):
        n = int(rng.integers(2, 33))
        chosen = rng.choice(64, size=n, replace=False)
        codes = np.concatenate([[5, 11], rng.choice([0, 1, 2, 3, 4, 6, 7, 8, 9, 10], size=n - 2)])
        order = np.argsort(chosen)
        men[i, :n] = codes[order]
        squares[i, :n] = chosen[order]
    return men, squares, sides


# ---------------------------------------------------------------------------
# numpy: the file, the features, the integer inference

def test_numpy():
    try:
        import numpy as np
    except ImportError:
        print("test_nnue.py --numpy: numpy is missing (Debian: apt-get install python3-numpy); skipped")
        return SKIPPED
    import tvnn
    rng = np.random.default_rng(5)

    # FNV-1a 64 on known values.
    for data, expected in ((b"", 0xCBF29CE484222325), (b"a", 0xAF63DC4C8601EC8C), (b"foobar", 0x85944171F73967E8)):
        check(tvnn.fnv64(data) == expected, f"fnv64({data!r}) = {tvnn.fnv64(data):#x}")

    # The layout, byte by byte where it matters, and the round trip.
    net = random_network(rng, np, tvnn, "net \u00e9 data=x.tvd")
    net.w1[0, 0], net.w1[0, 1], net.w1[1, 0], net.w1[767, 255] = -2, 3, 7, -300
    net.b1[0], net.w2[0], net.w2[256], net.b2 = 11, -5, 9, -123456
    data = tvnn.encode(net)
    text = net.description.encode("utf-8")
    at = 36 + len(text)
    check(data[:8] == b"TVLNNET1" and struct.unpack_from("<7I", data, 8) == (1, 768, 256, 400, 255, 64, len(text)),
          "the header")
    check(len(data) == at + 2 * (768 * 256 + 256 + 512) + 4 + 8 == tvnn.expected_size(len(text)), "the length")
    int16 = lambda offset: struct.unpack_from("<h", data, offset)[0]  # noqa: E731
    check((int16(at), int16(at + 2), int16(at + 2 * 256), int16(at + 2 * (768 * 256 - 1))) == (-2, 3, 7, -300),
          "W1q is input-major")
    b1_at = at + 2 * 768 * 256
    check(int16(b1_at) == 11 and int16(b1_at + 512) == -5 and int16(b1_at + 512 + 512) == 9,
          "b1q, then w2q with the side to move's half first")
    check(struct.unpack_from("<i", data, len(data) - 12)[0] == -123456, "b2q before the hash")
    check(struct.unpack_from("<Q", data, len(data) - 8)[0] == tvnn.fnv64(data[:-8]), "the hash of all bytes before it")
    back = tvnn.decode(data)
    check(all(np.array_equal(a, b) for a, b in ((back.w1, net.w1), (back.b1, net.b1), (back.w2, net.w2)))
          and back.b2 == net.b2 and back.description == net.description, "decode(encode(net)) == net")

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "n.tvnn")
        tvnn.write_file(path, net)
        run = subprocess.run([sys.executable, os.path.join(HERE, "train.py"), "--check", path],
                             capture_output=True, text=True)
        check(run.returncode == 0 and net.description in run.stdout and "valid network file" in run.stdout,
              f"train.py --check accepts a written file: {run.returncode} {run.stdout} {run.stderr}")
        broken = os.path.join(folder, "broken.tvnn")
        with open(broken, "wb") as f:
            f.write(data[:-1])
        run = subprocess.run([sys.executable, os.path.join(HERE, "train.py"), "--check", broken],
                             capture_output=True, text=True)
        check(run.returncode == 1 and "truncated" in run.stderr, f"train.py --check refuses a truncated file: {run.stderr}")

    # Refused files: each with the reason the reader gives.
    def patched(offset, value_bytes, rehash=True):
        out = bytearray(data)
        out[offset:offset + len(value_bytes)] = value_bytes
        if rehash:
            out[-8:] = struct.pack("<Q", tvnn.fnv64(bytes(out[:-8])))
        return bytes(out)

    flipped = bytearray(data)
    flipped[at + 1000] ^= 0x10
    refusals = [
        (b"", "truncated"), (data[:20], "truncated"), (data[:36 + len(text)], "truncated"),
        (data[:-1], "truncated"), (data[:-9], "truncated"), (data + b"\0", "too long"),
        (bytes(flipped), "wrong hash"), (patched(len(data) - 8, bytes([data[-8] ^ 1]), rehash=False), "wrong hash"),
        (patched(0, b"TVLNDATA"), "not a Tarvolen network file"), (patched(8, struct.pack("<I", 2)), "version 2"),
        (patched(12, struct.pack("<I", 769)), "769 inputs"), (patched(16, struct.pack("<I", 512)), "512 hidden"),
        (patched(20, struct.pack("<I", 600)), "SCALE 600"), (patched(24, struct.pack("<I", 256)), "QA 256"),
        (patched(28, struct.pack("<I", 128)), "QB 128"), (patched(32, struct.pack("<I", 4097)), "4097 bytes"),
        (patched(32, struct.pack("<I", len(text) + 1)), "truncated"),
        (patched(36, b"\xff"), "no UTF-8"),
    ]
    for sample, reason in refusals:
        try:
            tvnn.decode(sample)
        except tvnn.NetworkFileError as e:
            check(reason in str(e), f"refused for another reason than '{reason}': {e}")
        else:
            check(False, f"accepted a file that should be refused ({reason})")
    long_description = tvnn.QuantisedNetwork(net.w1, net.b1, net.w2, net.b2, "x" * 4096)
    check(len(tvnn.decode(tvnn.encode(long_description)).description) == 4096, "a description of 4096 bytes")

    # Features: cases by hand, then every position against its colour mirror.
    cases = [  # man, square, index from White, index from Black
        (0, 12, 12, 384 + 52),               # white pawn e2
        (6, 52, 384 + 52, 12),               # black pawn e7
        (5, 4, 5 * 64 + 4, 384 + 5 * 64 + 60),   # white king e1
        (11, 60, 384 + 5 * 64 + 60, 5 * 64 + 4),  # black king e8
        (4, 3, 4 * 64 + 3, 384 + 4 * 64 + 59),    # white queen d1
        (9, 0, 384 + 3 * 64 + 0, 3 * 64 + 56),    # black rook a1
        (1, 63, 64 + 63, 384 + 64 + 7),           # white knight h8
    ]
    for man, square, white, black in cases:
        men = np.array([[man]], dtype=np.uint8)
        squares = np.array([[square]], dtype=np.uint8)
        got = (int(tvnn.feature_indices(men, squares, 0)[0, 0]), int(tvnn.feature_indices(men, squares, 1)[0, 0]))
        check(got == (white, black), f"man {man} on {square}: features {got}, expected {(white, black)}")
    men, squares, sides = random_positions(rng, np, 300)
    stm, other = tvnn.side_features(men, squares, sides)
    m_men, m_squares, m_sides = tvnn.mirror(men, squares, sides)
    m_stm, m_other = tvnn.side_features(m_men, m_squares, m_sides)
    check(np.array_equal(np.sort(stm, axis=1), np.sort(m_stm, axis=1)) and
          np.array_equal(np.sort(other, axis=1), np.sort(m_other, axis=1)),
          "a position and its colour mirror have the same features")
    check(not np.array_equal(np.sort(stm, axis=1), np.sort(other, axis=1)), "the two perspectives differ")
    check(np.array_equal(tvnn.evaluate(net, stm, other), tvnn.evaluate(net, m_stm, m_other)),
          "a position and its colour mirror get the same score")
    start, start_black = tvnn.evaluate_fens(net, ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
                                                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b - - 0 1"])
    check(start == start_black, "the start position scores the same for either side to move (it is symmetric)")
    fen_men, fen_squares, fen_side = tvnn.fen_men("4k3/8/8/3pP3/8/8/8/R3K3 b - - 0 1")
    check(list(fen_men[:5]) == [3, 5, 6, 0, 11] and list(fen_squares[:5]) == [0, 4, 35, 36, 60] and fen_side == 1,
          "the men of a FEN in rising square order")

    # The integer inference: a hand-made case, then the dequantised formula.
    zero = tvnn.QuantisedNetwork(np.zeros((768, 256), np.int16), np.zeros(256, np.int16), np.zeros(512, np.int16), 0)
    for b2, expected in ((0, 0), (16320, 400), (-100, -2), (100, 2), (-16320 * 3 - 1, -1200)):
        zero.b2 = b2
        check(int(tvnn.evaluate(zero, stm[:1], other[:1])[0]) == expected,
              f"b2q {b2} alone gives {expected} cp (truncated toward zero)")
    single = tvnn.QuantisedNetwork(np.zeros((768, 256), np.int16), np.zeros(256, np.int16), np.zeros(512, np.int16), 0)
    single.w1[12, 0] = 300        # white pawn e2 seen from White (clipped to 255)
    single.w1[384 + 52, 1] = 100  # the same pawn seen from Black
    single.w2[0], single.w2[256 + 0], single.w2[256 + 1] = 64, 16, -32
    pawn_men = np.array([[5, 0, 11] + [255] * 29], dtype=np.uint8)   # Ke1, Pe2, ke8
    pawn_squares = np.array([[4, 12, 60] + [64] * 29], dtype=np.uint8)
    for side, expected in ((0, (255 * 64 - 100 * 32) * 400 // 16320),   # 321
                           (1, 255 * 16 * 400 // 16320)):                 # 100
        s, o = tvnn.side_features(pawn_men, pawn_squares, np.array([side], dtype=np.uint8))
        got = int(tvnn.evaluate(single, s, o)[0])
        check(got == expected, f"a one-pawn network, side {side} to move: {got} cp, expected {expected}")
    cp = tvnn.evaluate(net, stm, other)
    exact = tvnn.float_evaluate(net.w1 / 255, net.b1 / 255, net.w2 / 64, net.b2 / (255 * 64), stm, other)
    check(np.all(np.abs(cp - exact) < 1) and np.all(np.abs(cp) <= np.abs(exact) + 1e-9),
          "the integer inference is the dequantised network truncated toward zero")

    # Fitting the output layer's rounding brings the integer network closer to
    # a float network's scores than plain rounding, on other positions too.
    w1 = rng.normal(0, 0.05, size=(768, 256))
    b1 = np.full(256, 0.5)
    w2 = rng.uniform(-0.05, 0.05, size=512)
    fit_men, fit_squares, fit_sides = random_positions(rng, np, 2000)
    fit_stm, fit_other = tvnn.side_features(fit_men, fit_squares, fit_sides)
    rounded = tvnn.quantise(w1, b1, w2, 0.1)
    refined = tvnn.refine_output_rounding(rounded, fit_stm, fit_other, tvnn.float_evaluate(w1, b1, w2, 0.1, fit_stm, fit_other))
    reference = tvnn.float_evaluate(w1, b1, w2, 0.1, stm, other)
    plain_error = np.abs(tvnn.evaluate(rounded, stm, other) - reference).mean()
    refined_error = np.abs(tvnn.evaluate(refined, stm, other) - reference).mean()
    check(refined_error < plain_error, f"fitted rounding: mean error {refined_error:.2f} cp, plain {plain_error:.2f} cp")

    # The network the engine ships, when there is one: a valid file whose
    # scores are mirror-symmetric and sane on a few positions.
    shipped = os.path.join(HERE, "..", "..", "data", "network.tvnn")
    if os.path.exists(shipped):
        net = tvnn.read_file(shipped)
        fens = ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
                "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b - - 0 1",
                "rnbqkbnr/pppp1ppp/8/4p3/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",     # the mirror of the one before
                "8/8/4k3/8/2Q5/8/4K3/8 w - - 0 1", "8/8/4k3/8/2q5/8/4K3/8 w - - 0 1"]
        start, after_e4, mirrored, queen_up, queen_down = (int(x) for x in tvnn.evaluate_fens(net, fens))
        check(abs(start) < 150 and after_e4 == mirrored and queen_up > 500 and queen_down < -500,
              f"data/network.tvnn: start {start}, 1.e4 {after_e4} and its mirror {mirrored}, "
              f"a queen up {queen_up}, a queen down {queen_down}")
    return report("--numpy")


# ---------------------------------------------------------------------------
# PyTorch: the model against the integer inference; a tiny training run

def error_bound(np, tvnn, w1, b1, w2, b2, net, stm, other):
    """Per position, a bound of |float centipawns - integer centipawns|:
    every W1 and b1 entry is off by at most 1/(2 QA), so an accumulator by at
    most (men + 1) / (2 QA); the output weights by |w2 - w2q / QB|; plus the
    truncation to whole centipawns."""
    count = (stm >= 0).sum(axis=1)
    acc_error = (count + 1) / (2 * tvnn.QA)
    h = np.concatenate([np.clip(tvnn.float_evaluate_hidden(w1, b1, stm), 0, 1),
                        np.clip(tvnn.float_evaluate_hidden(w1, b1, other), 0, 1)], axis=1)
    w2_error = np.abs(w2 - net.w2 / tvnn.QB)
    total = (h + acc_error[:, None]) @ w2_error + acc_error * np.abs(net.w2 / tvnn.QB).sum() + \
        abs(b2 - net.b2 / (tvnn.QA * tvnn.QB))
    return total * tvnn.SCALE + 1


def write_tiny_data(path, rng, np, training_data, count_games=40, per_game=20):
    """A small data file of random positions whose scores are the material
    balance (side to move's view), so that a trainer has something to learn."""
    values = [100, 300, 300, 500, 900, 0]
    games = []
    for g in range(count_games):
        game_men, game_squares, game_sides = random_positions(rng, np, per_game)
        records = []
        for i in range(per_game):
            board = [training_data.NO_MAN] * 64
            balance = 0
            for man, square in zip(game_men[i], game_squares[i]):
                if man != 255:
                    board[int(square)] = int(man)
                    balance += values[man % 6] * (1 if man < 6 else -1)
            score = balance if game_sides[i] == 0 else -balance
            castling = training_data.WHITE_KING_SIDE if i % 3 == 0 else 0   # a few with a right, for --flip
            records.append(training_data.Record(board, int(game_sides[i]), castling, training_data.NO_SQUARE, 0,
                                                int(np.sign(balance)), int(np.clip(score, -3000, 3000)), 10 + i))
        games.append(training_data.Game(g, records[0].result, 6, records))
    with open(path, "wb") as f:
        f.write(training_data.encode_file("test=1", games))


def test_torch():
    try:
        import numpy as np
        import torch
    except ImportError as e:
        print(f"test_nnue.py --torch: {e.name} is missing (tools/nnue/setup.sh installs Debian's python3-torch); skipped")
        return SKIPPED
    import train
    import training_data
    import tvnn
    torch.set_num_threads(1)
    rng = np.random.default_rng(9)

    model = train.make_model(torch, 3)
    with torch.no_grad():   # weights as a trained network has them: larger output weights
        model.out.weight.uniform_(-1.5, 1.5)
        model.out.bias.fill_(-0.3)
        model.clip()
    men, squares, sides = random_positions(rng, np, 400)
    stm, other = tvnn.side_features(men, squares, sides)
    with torch.no_grad():
        torch_cp = model(*train.bags(torch, np.concatenate([stm, other]))).double().numpy() * tvnn.SCALE
    w1, b1, w2, b2 = model.float_weights()
    check(np.abs(torch_cp - tvnn.float_evaluate(w1, b1, w2, b2, stm, other)).max() < 0.05,
          "the PyTorch model and the numpy float network agree")
    net = tvnn.quantise(w1, b1, w2, b2)
    mean_errors = []
    for name, candidate in (("rounded", net),
                            ("fitted", tvnn.refine_output_rounding(net, stm[:200], other[:200], torch_cp[:200]))):
        int_cp = tvnn.evaluate(candidate, stm, other)
        bound = error_bound(np, tvnn, w1, b1, w2, b2, candidate, stm, other)
        check(np.all(np.abs(int_cp - torch_cp) <= bound + 0.05),
              f"{name}: the integer inference is within the quantisation error of the float model "
              f"(worst {np.max(np.abs(int_cp - torch_cp) - bound):.2f} cp beyond)")
        mean_errors.append(np.mean(np.abs(int_cp[200:] - torch_cp[200:])))   # positions it was not fitted on
    check(mean_errors[1] < mean_errors[0], f"fitted rounding: mean error {mean_errors[1]:.2f} cp, plain {mean_errors[0]:.2f} cp")

    # A tiny data file, two epochs, the export, its check and a resumed run.
    with tempfile.TemporaryDirectory() as folder:
        data_path = os.path.join(folder, "tiny.tvd")
        write_tiny_data(data_path, rng, np, training_data)
        out = os.path.join(folder, "run")
        command = [sys.executable, os.path.join(HERE, "train.py"), data_path, "--out", out, "--batch-size", "64",
                   "--validation", "0.2", "--calibration", "200", "--seed", "4"]
        first = subprocess.run(command + ["--epochs", "1"], capture_output=True, text=True)
        check(first.returncode == 0 and "epoch 1/1" in first.stdout and "quantisation error" in first.stdout,
              f"a one-epoch run: {first.returncode} {first.stdout} {first.stderr}")
        resumed = subprocess.run(command + ["--epochs", "2", "--resume"], capture_output=True, text=True)
        check(resumed.returncode == 0 and "resumed after epoch 1" in resumed.stdout and "epoch 2/2" in resumed.stdout
              and "epoch 1/2" not in resumed.stdout, f"a resumed run: {resumed.stdout} {resumed.stderr}")
        again = subprocess.run(command + ["--epochs", "2", "--resume", "--lambda", "0.5"], capture_output=True, text=True)
        check(again.returncode == 2 and "lam" in again.stderr, "resuming with other settings is refused")
        checked = subprocess.run([sys.executable, os.path.join(HERE, "train.py"), "--check", os.path.join(out, "net.tvnn")],
                                 capture_output=True, text=True)
        check(checked.returncode == 0 and "tiny.tvd (800 positions)" in checked.stdout and "2 epochs" in checked.stdout
              and "seed 4" in checked.stdout, f"the exported file's description: {checked.stdout} {checked.stderr}")

        # --flip: the training positions without castling rights also learnt
        # mirrored a-h; the mirror's features are those of the mirrored board.
        plain = train.DataSet([data_path], 4, 0.2, 0.75)
        flipped = train.DataSet([data_path], 4, 0.2, 0.75, flip=True)
        no_rights = np.array([i % 3 != 0 for _ in range(40) for i in range(20)])
        expected = int(np.count_nonzero(no_rights[plain.train_rows]))
        check(flipped.flipped == expected and 0 < expected < len(plain.train_rows)
              and len(flipped.train_rows) == len(plain.train_rows) + expected
              and np.array_equal(flipped.valid_rows, plain.valid_rows),
              f"--flip adds the {expected} training positions without castling rights, validation unchanged")
        added = flipped.train_rows[len(plain.train_rows):]
        source = plain.train_rows[no_rights[plain.train_rows]]
        check(np.array_equal(flipped.target[added], plain.target[source]), "--flip: the mirrored positions keep their targets")
        men, squares, sides = random_positions(rng, np, 200)
        stm, other = tvnn.side_features(men, squares, sides)
        mirrored_squares = np.where(men < 12, squares ^ 7, squares).astype(np.uint8)
        stm_m, other_m = tvnn.side_features(men, mirrored_squares, sides)
        check(np.array_equal(train.flip_files(stm), stm_m) and np.array_equal(train.flip_files(other), other_m),
              "flip_files gives the features of the board mirrored a-h")
    return report("--torch")


# ---------------------------------------------------------------------------
# The C++ trainer: the same data and split as train.py, and it learns

def test_cpp(program: str):
    try:
        import numpy as np
    except ImportError:
        print("test_nnue.py --cpp: numpy is missing (Debian: apt-get install python3-numpy); skipped")
        return SKIPPED
    import re
    import train
    import training_data
    rng = np.random.default_rng(11)
    with tempfile.TemporaryDirectory() as folder:
        data_path = os.path.join(folder, "tiny.tvd")
        write_tiny_data(data_path, rng, np, training_data, count_games=60)
        data = train.DataSet([data_path], 4, 0.2, 0.75, quiet=True)
        run = subprocess.run([program, data_path, "--epochs", "6", "--batch-size", "32", "--validation", "0.2",
                              "--seed", "4"], capture_output=True, text=True)
        check(run.returncode == 0, f"the C++ trainer ran: {run.returncode} {run.stderr}")
        expected = f"data: {data.count} positions ({len(data.train_rows)} training, {len(data.valid_rows)} validation)"
        check(expected in run.stdout, f"the C++ trainer splits as train.py does: '{expected}' not in {run.stdout}")
        losses = [float(x) for x in re.findall(r"validation loss ([0-9.]+)", run.stdout)]
        check(len(losses) == 6 and losses[-1] < 0.8 * losses[0], f"the C++ trainer learns: validation losses {losses}")
        with open(data_path, "rb") as f:
            whole = f.read()
        cut_path = os.path.join(folder, "cut.tvd")
        with open(cut_path, "wb") as f:
            f.write(whole[:-10])
        run = subprocess.run([program, cut_path, "--epochs", "1", "--validation", "0.2", "--seed", "4"],
                             capture_output=True, text=True)
        kept = data.count - 20
        check(run.returncode == 0 and f"data: {kept} positions" in run.stdout and "truncated" in run.stderr,
              f"a file cut short: the C++ trainer uses the games before the cut: {run.stdout} {run.stderr}")
    return report("--cpp")


def report(group: str) -> int:
    if failures:
        print(f"test_nnue.py {group}: {len(failures)} failed")
        return 1
    print(f"test_nnue.py {group}: passed")
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--numpy"]:
        sys.exit(test_numpy())
    if sys.argv[1:] == ["--torch"]:
        sys.exit(test_torch())
    if len(sys.argv) == 3 and sys.argv[1] == "--cpp":
        sys.exit(test_cpp(sys.argv[2]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
