#!/usr/bin/python3
"""Trains the learned evaluation's network on Tarvolen training data (.tvd)
with PyTorch and exports it as a .tvnn file (tools/nnue/tvnn.py has the
network and the file; README.md beside this file the commands).

    /usr/bin/python3 tools/nnue/train.py DATA.tvd [DATA2.tvd ...] --out FOLDER [options]
    /usr/bin/python3 tools/nnue/train.py --check FILE.tvnn

Run it with Debian's interpreter (/usr/bin/python3) and Debian's PyTorch
(tools/nnue/setup.sh installs python3-torch).  --check needs numpy only.

Target of a position with search score S and game result R (both from the
side to move's view): t = LAMBDA * sigmoid(S / 400) + (1 - LAMBDA) * R;
prediction sigmoid(output); loss the mean of (prediction - t)^2.

The validation share is a fixed set of whole games, chosen by the seed
(split_mask), so that a position's neighbours in its game do not sit on the
other side of the split.  --out FOLDER gets a checkpoint after every epoch
(--resume continues from the last one) and the exported network.
"""

import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "datagen"))

try:
    import numpy as np
except ImportError:
    print("train.py: numpy is missing: run tools/nnue/setup.sh (it installs Debian's python3-torch and "
          "python3-numpy) and use /usr/bin/python3", file=sys.stderr)
    sys.exit(2)

import training_data  # noqa: E402
import tvnn  # noqa: E402

MASK64 = (1 << 64) - 1


def import_torch():
    try:
        import torch
    except ImportError:
        print("train.py: PyTorch is missing.  This trainer uses Debian's PyTorch with Debian's Python:\n"
              "    tools/nnue/setup.sh        (as root: apt-get install python3-torch)\n"
              "then run it as /usr/bin/python3 tools/nnue/train.py ... (a pyenv or venv python3 does not\n"
              "see Debian's packages).", file=sys.stderr)
        sys.exit(2)
    return torch


# ---------------------------------------------------------------------------
# Data

def splitmix64(x: np.ndarray) -> np.ndarray:
    """SplitMix64's finaliser on uint64 values (wrapping arithmetic)."""
    with np.errstate(over="ignore"):
        x = x + np.uint64(0x9E3779B97F4A7C15)
        x = (x ^ (x >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        x = (x ^ (x >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        return x ^ (x >> np.uint64(31))


def split_mask(seed: int, file_index: np.ndarray, game: np.ndarray, share: float) -> np.ndarray:
    """True for the records of validation games: game g of file f is one when
    splitmix64(seed * 0x9E3779B97F4A7C15 + f * 2^32 + g) / 2^64 < share
    (the C++ trainer computes the same)."""
    with np.errstate(over="ignore"):
        key = np.uint64((seed * 0x9E3779B97F4A7C15) & MASK64) + \
            (file_index.astype(np.uint64) << np.uint64(32)) + game.astype(np.uint64)
    value = splitmix64(key) >> np.uint64(11)
    return value.astype(np.float64) / float(1 << 53) < share


class DataSet:
    """Features, targets and the split of one or more data files."""

    def __init__(self, paths, seed: int, validation: float, lam: float, limit: int = 0, quiet: bool = False,
                 flip: bool = False):
        parts = []
        self.files = []
        for f, path in enumerate(paths):
            arrays = training_data.read_arrays(path, cut_tail=True)
            if arrays.cut_bytes and not quiet:
                print(f"{path}: an incomplete last game block of {arrays.cut_bytes} bytes left out "
                      f"(a file still being written)")
            parts.append((f, arrays))
            self.files.append((path, len(arrays)))
        men = np.concatenate([a.men for _, a in parts])
        squares = np.concatenate([a.man_squares for _, a in parts])
        side = np.concatenate([a.side_to_move for _, a in parts])
        score = np.concatenate([a.score for _, a in parts]).astype(np.float64)
        result = np.concatenate([a.result for _, a in parts]).astype(np.float64)
        game = np.concatenate([a.game for _, a in parts])
        castling = np.concatenate([a.castling for _, a in parts])
        file_index = np.concatenate([np.full(len(a), f, dtype=np.uint32) for f, a in parts])
        if limit:
            men, squares, side, score, result, game, file_index, castling = (
                x[:limit] for x in (men, squares, side, score, result, game, file_index, castling))
        self.count = len(score)
        self.stm, self.other = tvnn.side_features(men, squares, side)
        result_stm = np.where(side == 0, result, -result)        # the file's result is White's view
        target = lam / (1 + np.exp(-score / 400)) + (1 - lam) * (result_stm + 1) / 2
        self.target = target.astype(np.float32)
        self.validation = split_mask(seed, file_index, game, validation)
        self.train_rows = np.nonzero(~self.validation)[0]
        self.valid_rows = np.nonzero(self.validation)[0]
        self.flipped = 0
        if flip:
            # Without castling rights a position and its mirror image from
            # the a-file to the h-file are worth the same: the training
            # positions without them are learnt both ways (the validation
            # positions stay as they are).
            rows = self.train_rows[castling[self.train_rows] == 0]
            self.flipped = len(rows)
            self.stm = np.concatenate([self.stm, flip_files(self.stm[rows])])
            self.other = np.concatenate([self.other, flip_files(self.other[rows])])
            self.target = np.concatenate([self.target, self.target[rows]])
            self.train_rows = np.concatenate([self.train_rows, np.arange(self.count, self.count + len(rows))])


def flip_files(features: np.ndarray) -> np.ndarray:
    """Feature lists of the same positions mirrored from the a-file to the
    h-file (square s to s ^ 7 in either perspective), padding kept."""
    f = features.astype(np.int32)
    return np.where(f >= 0, (f & ~63) | ((f & 63) ^ 7), f).astype(features.dtype)


# ---------------------------------------------------------------------------
# The model

def make_model(torch, seed: int, init_bias: float = 0.2, init_w1: float = 0.02, init_w2: float = 0.2):
    nn = torch.nn

    class Network(nn.Module):
        def __init__(self):
            super().__init__()
            self.ft = nn.EmbeddingBag(tvnn.INPUTS, tvnn.HIDDEN, mode="sum")
            self.b1 = nn.Parameter(torch.full((tvnn.HIDDEN,), init_bias))
            self.out = nn.Linear(2 * tvnn.HIDDEN, 1)
            with torch.no_grad():
                self.ft.weight.normal_(0.0, init_w1)
                self.out.weight.uniform_(-init_w2, init_w2)
                self.out.bias.zero_()

        def forward(self, flat, offsets):
            """Bags of both perspectives in one: the side to move's B bags,
            then the other side's B."""
            acc = torch.clamp(self.ft(flat, offsets) + self.b1, 0.0, 1.0)
            half = acc.shape[0] // 2
            return self.out(torch.cat([acc[:half], acc[half:]], dim=1)).squeeze(1)

        def clip(self):
            with torch.no_grad():
                self.out.weight.clamp_(-tvnn.W2_LIMIT, tvnn.W2_LIMIT)
                self.ft.weight.clamp_(-tvnn.W1_LIMIT, tvnn.W1_LIMIT)
                self.b1.clamp_(-tvnn.W1_LIMIT, tvnn.W1_LIMIT)

        def float_weights(self):
            return (self.ft.weight.detach().numpy().astype(np.float64), self.b1.detach().numpy().astype(np.float64),
                    self.out.weight.detach().numpy().reshape(-1).astype(np.float64),
                    float(self.out.bias.detach().numpy()[0]))

    torch.manual_seed(seed)
    return Network()


def bags(torch, features: np.ndarray):
    """The (flat indices, offsets) of EmbeddingBag for (B, 32) feature rows
    padded with NO_FEATURE after the last man."""
    rows = torch.from_numpy(features)
    present = rows >= 0
    counts = present.sum(dim=1)
    offsets = torch.zeros(len(counts), dtype=torch.long)
    offsets[1:] = torch.cumsum(counts, 0)[:-1]
    return rows[present].long(), offsets


def forward_rows(torch, model, data: DataSet, rows: np.ndarray):
    return model(*bags(torch, np.concatenate([data.stm[rows], data.other[rows]])))


def mean_loss(torch, model, data: DataSet, rows: np.ndarray, chunk: int = 16384) -> float:
    total = 0.0
    with torch.no_grad():
        for begin in range(0, len(rows), chunk):
            part = rows[begin:begin + chunk]
            p = torch.sigmoid(forward_rows(torch, model, data, part))
            total += float(((p - torch.from_numpy(data.target[part])) ** 2).sum())
    return total / max(1, len(rows))


def float_centipawns(torch, model, data: DataSet, rows: np.ndarray, chunk: int = 16384) -> np.ndarray:
    out = []
    with torch.no_grad():
        for begin in range(0, len(rows), chunk):
            out.append(forward_rows(torch, model, data, rows[begin:begin + chunk]).double().numpy() * tvnn.SCALE)
    return np.concatenate(out) if out else np.zeros(0)


def quantisation_error(torch, model, net: tvnn.QuantisedNetwork, data: DataSet, rows: np.ndarray):
    """(mean, max) |float centipawns - integer centipawns| over the rows."""
    if len(rows) == 0:
        return 0.0, 0.0
    float_cp = float_centipawns(torch, model, data, rows)
    int_cp = tvnn.evaluate(net, data.stm[rows], data.other[rows])
    diff = np.abs(float_cp - int_cp)
    return float(diff.mean()), float(diff.max())


# ---------------------------------------------------------------------------
# Training

def git_commit() -> str:
    try:
        return subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def describe(args, data: DataSet, epochs_done: int, history) -> str:
    files = ", ".join(f"{path} ({count} positions)" for path, count in data.files)
    last = history[-1] if history else {}
    text = (f"Tarvolen network. Data: {files}; used {data.count} positions "
            f"({len(data.train_rows) - data.flipped} training, {len(data.valid_rows)} validation by games, share "
            f"{args.validation}{'; training positions without castling rights also mirrored a-h' if data.flipped else ''}"
            f"). Training: tools/nnue/train.py at commit {git_commit()}, {epochs_done} epochs, "
            f"seed {args.seed}, lambda {args.lam}, Adam, batch {args.batch_size}, lr {args.lr} x {args.lr_decay} "
            f"per epoch. Final loss: training {last.get('train', float('nan')):.6f}, "
            f"validation {last.get('valid', float('nan')):.6f}.")
    return text.encode("utf-8")[:tvnn.MAX_DESCRIPTION].decode("utf-8", "ignore")


def save_checkpoint(torch, path: str, state: dict) -> None:
    temporary = path + ".part"
    torch.save(state, temporary)
    os.replace(temporary, path)


def train(args) -> int:
    torch = import_torch()
    torch.set_num_threads(args.threads)
    os.makedirs(args.out, exist_ok=True)
    started = time.time()
    data = DataSet(args.data, args.seed, args.validation, args.lam, args.limit, flip=args.flip)
    print(f"data: {data.count} positions ({len(data.train_rows) - data.flipped} training"
          + (f" and {data.flipped} of them mirrored a-h" if args.flip else "")
          + f", {len(data.valid_rows)} validation) read in {time.time() - started:.1f} s", flush=True)
    model = make_model(torch, args.seed, args.init_bias, args.init_w1, args.init_w2)
    optimiser = torch.optim.Adam(model.parameters(), lr=args.lr)
    checkpoint_path = os.path.join(args.out, "checkpoint.pt")
    first_epoch, history = 0, []
    if args.resume:
        state = torch.load(checkpoint_path)
        for key in ("data", "seed", "lam", "validation", "limit", "batch_size", "lr", "lr_decay", "flip"):
            if state["args"].get(key, False if key == "flip" else None) != getattr(args, key):
                print(f"train.py: --resume with {key} = {getattr(args, key)!r}, the checkpoint has "
                      f"{state['args'][key]!r}", file=sys.stderr)
                return 2
        model.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        first_epoch, history = state["epoch"], state["history"]
        print(f"resumed after epoch {first_epoch}", flush=True)

    for epoch in range(first_epoch, args.epochs):
        lr = args.lr * args.lr_decay ** epoch
        for group in optimiser.param_groups:
            group["lr"] = lr
        order = np.random.default_rng([args.seed, epoch]).permutation(data.train_rows)
        total, seen = 0.0, 0
        tick, cpu_tick = time.time(), time.process_time()
        for begin in range(0, len(order), args.batch_size):
            rows = order[begin:begin + args.batch_size]
            target = torch.from_numpy(data.target[rows])
            p = torch.sigmoid(forward_rows(torch, model, data, rows))
            loss = ((p - target) ** 2).mean()
            optimiser.zero_grad(set_to_none=True)
            loss.backward()
            optimiser.step()
            model.clip()
            total += float(loss) * len(rows)
            seen += len(rows)
        seconds, cpu_seconds = time.time() - tick, time.process_time() - cpu_tick
        valid = mean_loss(torch, model, data, data.valid_rows)
        history.append({"epoch": epoch + 1, "train": total / max(1, seen), "valid": valid, "lr": lr,
                        "positions_per_second": seen / seconds, "positions_per_cpu_second": seen / cpu_seconds})
        print(f"epoch {epoch + 1}/{args.epochs}: lr {lr:.6f}, training loss {total / max(1, seen):.6f}, "
              f"validation loss {valid:.6f}, {seen / seconds:,.0f} positions/s ({seconds:.1f} s; "
              f"{seen / cpu_seconds:,.0f} a CPU second)", flush=True)
        save_checkpoint(torch, checkpoint_path, {"epoch": epoch + 1, "history": history, "args": vars(args),
                                                 "model": model.state_dict(), "optimiser": optimiser.state_dict()})

    net = tvnn.quantise(*model.float_weights(), description=describe(args, data, len(history), history))
    mean_error, max_error = quantisation_error(torch, model, net, data, data.valid_rows)
    print(f"quantised by rounding alone: error on the validation positions mean {mean_error:.3f} cp, "
          f"max {max_error:.3f} cp")
    if args.calibration:
        calibration = np.random.default_rng([args.seed, 1 << 20]).permutation(data.train_rows)[:args.calibration]
        net = tvnn.refine_output_rounding(net, data.stm[calibration], data.other[calibration],
                                          float_centipawns(torch, model, data, calibration))
    export = args.export or os.path.join(args.out, "net.tvnn")
    tvnn.write_file(export, net)
    net = tvnn.read_file(export)   # reads back and checks what was written
    mean_error, max_error = quantisation_error(torch, model, net, data, data.valid_rows)
    int_cp = tvnn.evaluate(net, data.stm[data.valid_rows], data.other[data.valid_rows])
    int_loss = float(np.mean((1 / (1 + np.exp(-int_cp / tvnn.SCALE)) - data.target[data.valid_rows]) ** 2))
    print(f"exported {export} ({os.path.getsize(export)} bytes)")
    print(f"quantisation error on {len(data.valid_rows)} validation positions: mean {mean_error:.3f} cp, "
          f"max {max_error:.3f} cp (output layer's rounding fitted on {args.calibration} training positions)")
    print(f"validation loss: float model {history[-1]['valid']:.6f}, integer network {int_loss:.6f}")
    print(f"description: {net.description}")
    return 0


# ---------------------------------------------------------------------------
# Checking a file

def check(path: str) -> int:
    try:
        net = tvnn.read_file(path)
    except (tvnn.NetworkFileError, OSError) as e:
        print(f"train.py: {e}", file=sys.stderr)
        return 1
    print(f"{path}: a valid network file ({os.path.getsize(path)} bytes)")
    print(f"description: {net.description}")
    print(f"W1q {net.w1.min()}..{net.w1.max()}, b1q {net.b1.min()}..{net.b1.max()}, "
          f"w2q {net.w2.min()}..{net.w2.max()}, b2q {net.b2}")
    for fen, cp in zip(tvnn.CHECK_FENS, tvnn.evaluate_fens(net, tvnn.CHECK_FENS)):
        print(f"{int(cp):6d} cp  {fen}")
    return 0


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("data", nargs="*", help="training-data files (.tvd)")
    parser.add_argument("--check", metavar="FILE", help="check a .tvnn file and print its description")
    parser.add_argument("--out", help="folder for checkpoints and the network (outside the repository)")
    parser.add_argument("--export", help="where the network goes (default OUT/net.tvnn)")
    parser.add_argument("--epochs", type=int, default=8)
    parser.add_argument("--batch-size", type=int, default=4096)
    parser.add_argument("--lr", type=float, default=3e-3, help="Adam's learning rate in the first epoch")
    parser.add_argument("--lr-decay", type=float, default=0.75, help="factor of the learning rate per epoch")
    parser.add_argument("--lambda", dest="lam", type=float, default=0.75,
                        help="weight of the search score in the target (the rest the game result)")
    parser.add_argument("--validation", type=float, default=0.05, help="share of the games kept for validation")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--limit", type=int, default=0, help="use only the first N positions (0 all)")
    parser.add_argument("--resume", action="store_true", help="continue from OUT/checkpoint.pt")
    parser.add_argument("--flip", action="store_true",
                        help="also train on the a-h mirror of each training position without castling rights")
    parser.add_argument("--calibration", type=int, default=20000,
                        help="training positions on which the output layer's rounding is fitted (0: plain rounding)")
    parser.add_argument("--init-bias", type=float, default=0.2, help="initial feature-transformer bias")
    parser.add_argument("--init-w1", type=float, default=0.02, help="standard deviation of the initial W1")
    parser.add_argument("--init-w2", type=float, default=0.2, help="initial w2 uniform in +-this")
    args = parser.parse_args(argv)
    if args.check:
        return check(args.check)
    if not args.data or not args.out:
        parser.error("give the data files and --out FOLDER (or --check FILE)")
    args.data = [os.path.abspath(p) for p in args.data]
    if not 0 <= args.validation < 1 or not 0 <= args.lam <= 1 or args.epochs < 1 or args.batch_size < 1:
        parser.error("out of range: --validation in [0, 1), --lambda in [0, 1], --epochs and --batch-size >= 1")
    return train(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
