// Move-path counting ("perft"): the number of legal move sequences of a given
// length.  A check of generator, make/unmake and attack test together against
// published counts, and a speed measure for them.
#pragma once

#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

// Sets up ply 1 from the game position: SearchBoard := GameBoard, castling
// rights and en-passant column of ply 0, and both king squares found on the
// board.
void PreparePerftRoot(Position& pos);

// Legal move paths of 'depth' plies (1..59) from the position on SearchBoard
// with the ply-1 state in place; topToMove says which side moves first.
// A move is legal when the mover's king is not attacked after it.  Uses the
// per-ply lists of plies 1..depth and restores SearchBoard before returning.
std::uint64_t Perft(Position& pos, bool topToMove, int depth);

}  // namespace tarvolen
