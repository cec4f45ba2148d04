// The keys of the positions on the strong search's path, one per ply, with
// the plies since the last capture or pawn move: what the table is probed
// with and what the repetition test compares.  64-bit keys (Zobrist.h): a
// node's key is its parent's changed by the squares the move changed.
#pragma once

#include <cassert>
#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"
#include "position/Zobrist.h"

namespace tarvolen::strong {

class KeyStack {
public:
    // The root at ply 1: the position on the search board with the top side
    // to move, and the game's count of reversible plies.
    void SetRoot(const Position& pos) {
        flipped_ = pos.Flipped;
        men_[1] = MenKey(pos.SearchBoard, pos.Flipped);
        key_[1] = PositionKey(men_[1], flipped_, true, pos.CastleRights[1], pos.EpFile[1]);
        reversible_[1] = pos.HalfmoveClock;
    }
    // The key of the node at 'ply', where side S is to move, reached by the
    // move 'previous' at ply - 1 (NoMove after a null move): the parent's
    // key changed by the squares the move changed, read from the board
    // saved at ply - 1 and the board now.
    template <Side S>
    void Arrive(const Position& pos, int ply, MovePair previous) {
        std::uint64_t men = men_[ply - 1];
        if (!(previous == NoMove)) {
            const Board& after = pos.SearchBoard;
            const int from = previous.from, to = previous.to;
            auto change = [&](int square) {
                const PieceCode before = pos.backup(square, ply - 1);
                men ^= SquareKey(before, static_cast<Square>(square), flipped_) ^
                       SquareKey(after[square], static_cast<Square>(square), flipped_);
            };
            change(from);
            change(to);
            using T = SideTraits<Opposite(S)>;  // the side that moved
            const PieceCode moved = pos.backup(from, ply - 1);
            if (moved == T::Pawn && pos.backup(to, ply - 1) == Empty && (to - from) % 10 != 0)
                change(to - T::Forward);  // the pawn taken en passant
            if (moved == T::King && (to - from == 2 || from - to == 2)) {
                // The rook of the castling: from the corner the king moved
                // toward to the square the king passed.
                const int rowStart = from - ColumnOf(static_cast<Square>(from));
                change(to > from ? rowStart + 7 : rowStart);
                change(to > from ? from + 1 : from - 1);
            }
        }
        assert(men == MenKey(pos.SearchBoard, flipped_));
        men_[ply] = men;
        key_[ply] = PositionKey(men, flipped_, S == Side::Top, pos.CastleRights[ply], pos.EpFile[ply]);
    }
    // The move into 'ply' was a capture or a pawn move (or a null move).
    void NoteMove(int ply, bool irreversible) { reversible_[ply] = irreversible ? 0 : reversible_[ply - 1] + 1; }

    std::uint64_t Key(int ply) const { return key_[ply]; }

    // A draw by the fifty-move rule, or a repetition: of a position on the
    // path since the root, or of one the game reached twice before the root.
    template <Side S>
    bool IsDraw(const Position& pos, int ply) const {
        const int reversible = reversible_[ply];
        if (reversible >= 100) return true;
        const std::uint64_t key = key_[ply];
        for (int q = ply - 4; q >= 1 && ply - q <= reversible; q -= 2)
            if (key_[q] == key) return true;
        // Earlier positions of the game can come back only while nothing
        // irreversible has happened on the path.
        if (reversible < ply - 1 + pos.HalfmoveClock) return false;
        int seen = 0;
        // The game's positions with the same side to move: the root's side
        // moved at every second entry before the newest, which is the root.
        for (int k = pos.HalfmoveClock - (S == Side::Top ? 2 : 1); k >= 0; k -= 2)
            if (pos.PositionHistory[k].zobrist == key) ++seen;
        return seen >= 2;
    }

private:
    std::uint8_t flipped_ = 0;
    PlyArray<std::uint64_t> men_{};
    PlyArray<std::uint64_t> key_{};
    PlyArray<int> reversible_{};
};

}  // namespace tarvolen::strong
