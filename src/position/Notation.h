// Move texts with real square names: the coordinate form of the protocol
// (e2e4) and the algebraic form shown to people (Nf3, exd5, O-O).  Both honour
// Flipped; the algebraic form reads the pieces on SearchBoard and must be made
// before the move is played.
#pragma once

#include <cstdint>

#include "position/Position.h"
#include "runtime/Text.h"

namespace tarvolen {

using SanText = FixedText<20>;

// File and rank of from, then of to.
MoveText MoveToText(const Position& pos, std::uint8_t from, std::uint8_t to);

// Algebraic text of the move; promotion is the move's promotion code (or 0)
// and matters only for a pawn reaching the last row.  No check sign is added.
SanText MoveToSan(const Position& pos, std::uint8_t from, std::uint8_t to, std::uint8_t promotion);

}  // namespace tarvolen
