// What the strong search learns about quiet moves while it searches: the
// killers of each ply, the counter move of each move, and three histories
// (by side, from- and to-square; and by man and to-square after the move one
// and two plies before).  One rule updates them all when a quiet move
// refutes a node.  Each worker has its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "position/Position.h"

namespace tarvolen::strong {

// A man and its square as one index: 12 kinds of men (both sides) x 64
// squares.
inline constexpr int PieceSquares = 12 * 64;
constexpr int PieceSquare(PieceCode code, int square) {
    return (code <= TopKing ? code - TopPawn : code - BottomPawn + 6) * 64 + RowOf(static_cast<Square>(square)) * 8 +
           ColumnOf(static_cast<Square>(square));
}

// What came before a node, as its history reads it: the move that led to it
// (its man, Empty after a null move or at the root, and its to-square), and
// the follow-up rows of the moves one and two plies back (nullptr where
// there is no such move or the follow-up history is off).
struct Continuation {
    PieceCode previousPiece = Empty;
    Square previousTo = NoSquare;
    std::int16_t* after1 = nullptr;
    std::int16_t* after2 = nullptr;
};

class History {
public:
    History();

    // Everything forgotten: a new game, a takeback.
    void Clear();
    // A new turn: the killers of the last one stand two plies off now, and
    // old history counts for half.
    void StartTurn();

    MovePair Killer(int ply, int k) const { return killers_[static_cast<std::size_t>(ply)][static_cast<std::size_t>(k)]; }
    MovePair Counter(const Continuation& c) const {
        return c.previousPiece == Empty ? NoMove : counter_[c.previousPiece][c.previousTo];
    }
    // The ordering score of a quiet move of side 'side' (0 top, 1 bottom),
    // whose man is 'man' (PieceSquare of its piece and to-square).
    int QuietScore(int side, MovePair move, int man, const Continuation& c) const {
        int score = history_[static_cast<std::size_t>(side)][move.from][move.to];
        if (c.after1 != nullptr) score += c.after1[man];
        if (c.after2 != nullptr) score += c.after2[man];
        return score;
    }
    // The follow-up row of a move of 'piece' to 'to' (nullptr for Empty).
    std::int16_t* FollowUpRow(PieceCode piece, Square to);

    // A quiet move refuted the node at 'ply': it becomes the first killer
    // and the counter move of the move before it; its histories rise by the
    // depth's bonus, and those of the quiet moves tried before it (packed as
    // from x 256 + to) fall by as much.  'board' is the node's board.
    void RewardQuiet(int side, int ply, int depth, MovePair move, const Continuation& c, const Board& board,
                     const std::uint16_t* tried, int triedCount);

private:
    std::array<std::array<MovePair, 2>, PlyCount> killers_{};
    std::array<std::array<MovePair, 100>, Border + 1> counter_{};
    std::array<std::array<std::array<int, 100>, 100>, 2> history_{};
    // PieceSquares x PieceSquares entries: the row of the move before, the
    // column of the move scored.
    std::vector<std::int16_t> followUp_;
};

}  // namespace tarvolen::strong
