// Real squares and colours versus the role-based board: coordinate parsing
// under the current orientation and the half turn with colours exchanged.
#pragma once

#include <string_view>

#include "position/Position.h"

namespace tarvolen {

// The squares named by the first four characters (file, rank, file, rank)
// under the current orientation.  Does not validate: callers accept a
// text as a move only when it has the shape of one (IsCoordinateMoveText).
MovePair ParseCoordinateMove(const Position& pos, std::string_view text);

// Characters 1..4 are a..h, 1..8, a..h, 1..8 (lower case only).
bool IsCoordinateMoveText(std::string_view text);

// Turns the game board and the ply-0 state by half a turn with the colours
// exchanged and toggles Flipped.  The move counters and the hash table, which
// belong to other subsystems, are the caller's to exchange and clear.
void TurnPosition(Position& pos);

// Name of a square in real coordinates, e.g. "e4".
void AppendSquareName(const Position& pos, Square s, char out[2]);

}  // namespace tarvolen
