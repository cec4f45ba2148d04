// Legal-move counting for the search, and the end-of-game test run after every
// move played in the game: checkmate, stalemate, the fifty-move rule and
// threefold repetition.  The test only decides; the front end prints claims.
#pragma once

#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// Legal moves of side S in the list of CurrentPly, counted up to 2.  The list
// must have been generated; an empty list (NoMoves) counts 0.  A nonempty
// list has the board saved at CurrentPly on return.
template <Side S>
std::uint8_t CountLegalMoves(Position& pos);

inline std::uint8_t CountLegalTopMoves(Position& pos) { return CountLegalMoves<Side::Top>(pos); }
inline std::uint8_t CountLegalBottomMoves(Position& pos) { return CountLegalMoves<Side::Bottom>(pos); }

struct GameEndClaims {
    bool checkmate = false;   // the side to move is mated
    bool stalemate = false;
    bool fiftyMoves = false;
    bool repetition = false;  // the position stands for the third time
    bool any() const { return checkmate || stalemate || fiftyMoves || repetition; }
};

// Run after a move of side Mover has been applied to the game board, the
// ply-0 state, the fifty-move counter and the repetition history; examines
// the other side, which is now to move.  Uses ply 2 as scratch and leaves the
// search board equal to the game board.
template <Side Mover>
GameEndClaims CheckGameEndAfterMove(Position& pos);

// True when history entries a and b describe the same position with the same
// side to move (key, lock, side, castling rights and en-passant column).
bool SamePosition(const HistoryEntry& a, const HistoryEntry& b);

}  // namespace tarvolen
