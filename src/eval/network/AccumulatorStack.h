// The network's sums along a search path, one per ply.
//
// The root's are computed from scratch.  A move made at ply p only notes
// the men it changed (read from the board saved at p and the board after
// it); the sums of ply p + 1 are computed from those of p when a node there
// is first evaluated, walking up from the deepest ply whose sums are
// current.  So a move that is taken back unevaluated (illegal, pruned, a
// quiet move in the quiescence search) costs no sums at all, and no node's
// sums are ever recomputed from scratch.  A null move changes no man.
//
// Only the plies of the current path are ever read: a ply's sums are
// marked stale whenever a move into it is noted.
#pragma once

#include <cassert>
#include <cstdint>

#include "eval/network/Accumulator.h"
#include "eval/network/Network.h"
#include "position/Position.h"

namespace tarvolen::nnue {

class AccumulatorStack {
public:
    // The position on the search board is the root, at 'ply'.
    void SetRoot(const Network& network, const Position& pos, int ply) {
        flipped_ = pos.Flipped;
        Refresh(network, pos.SearchBoard, flipped_, sums_[ply]);
        current_[ply] = 1;
    }

    // A move from 'from' to 'to' was made at 'ply': SavePosition(ply) holds
    // the board before it, SearchBoard the board after it.
    void NoteMove(const Position& pos, int ply, int from, int to) {
        ManChanges& c = changes_[ply + 1];
        c.removed = 0;
        c.added = 0;
        const Board& after = pos.SearchBoard;
        auto change = [&](int square) {
            const PieceCode before = pos.backup(square, ply);
            const PieceCode now = after[square];
            if (before == now) return;
            const auto cell = static_cast<Square>(square);
            if (before != Empty) c.remove[c.removed++] = BoardMan{before, cell};
            if (now != Empty) c.add[c.added++] = BoardMan{now, cell};
        };
        change(from);
        change(to);
        const PieceCode moved = pos.backup(from, ply);
        if ((moved == TopPawn || moved == BottomPawn) && pos.backup(to, ply) == Empty && (to - from) % 10 != 0)
            change(moved == TopPawn ? to - 10 : to + 10);  // the pawn taken en passant
        if ((moved == TopKing || moved == BottomKing) && (to - from == 2 || from - to == 2)) {
            // The castling rook: from the corner the king moved toward to
            // the square the king passed.
            const int rowStart = from - ColumnOf(static_cast<Square>(from));
            change(to > from ? rowStart + 7 : rowStart);
            change(to > from ? from + 1 : from - 1);
        }
        current_[ply + 1] = 0;
    }

    // A null move at 'ply': the next ply has the same men.
    void NoteNullMove(int ply) {
        changes_[ply + 1].removed = 0;
        changes_[ply + 1].added = 0;
        current_[ply + 1] = 0;
    }

    // The sums of 'ply', brought up to date.
    const Accumulator& At(const Network& network, int ply) {
        int q = ply;
        while (current_[q] == 0) {
            --q;
            assert(q >= 0 && "the root was set");
        }
        for (++q; q <= ply; ++q) {
            Update(network, sums_[q - 1], sums_[q], changes_[q], flipped_);
            current_[q] = 1;
        }
        return sums_[ply];
    }

    // The network's score of the node at 'ply', from the view of the real
    // colour to move there.
    int Evaluate(const Network& network, int ply, int colourToMove) {
        return Output(network, At(network, ply), colourToMove);
    }

    // Whether the sums of 'ply' (brought up to date) are those of the search
    // board from scratch: for assertions.
    bool MatchesBoard(const Network& network, const Position& pos, int ply) {
        Accumulator fresh;
        Refresh(network, pos.SearchBoard, pos.Flipped, fresh);
        return At(network, ply).values == fresh.values;
    }

private:
    std::uint8_t flipped_ = 0;
    PlyArray<Accumulator> sums_{};
    PlyArray<ManChanges> changes_{};
    PlyArray<std::uint8_t> current_{};
};

}  // namespace tarvolen::nnue
