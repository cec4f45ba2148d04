// The engine's game in real squares and colours.  The engine keeps its board
// from its own side's view (the top side, turned when it plays White); the
// generator speaks of squares a1..h8 and of White and Black, so that two
// players whose boards are turned differently play the same moves and the
// data holds the real position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TrainingData.h"
#include "position/Game.h"
#include "position/Position.h"

namespace tarvolen::datagen {

// A move in real squares (rank * 8 + file); 'promotion' is the kind a pawn
// becomes on the last rank (Knight..Queen), NoPromotion for any other move.
inline constexpr std::uint8_t NoPromotion = 0xFF;
struct RealMove {
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    std::uint8_t promotion = NoPromotion;
    bool operator==(const RealMove&) const = default;
};

// "e2e4", "e7e8q": nothing when the text is no coordinate move.  A pawn
// move to the last rank without a letter is made a queen's promotion when
// it is played.
std::optional<RealMove> ParseMoveText(std::string_view text);
std::string MoveText(const RealMove& move);

// The real square (0..63) of a board square, and back, under the position's
// orientation.
std::uint8_t RealSquare(const Position& pos, Square square);
Square BoardSquare(const Position& pos, std::uint8_t real);

// The game position in real colours.
TrainingPosition ToTrainingPosition(const Position& pos);

// The side to move has its king attacked.
bool SideToMoveInCheck(const Position& pos);

// A capture (en passant too) or a promotion on this position.
bool IsCaptureOrPromotion(const TrainingPosition& position, const RealMove& move);

// Neither side can mate with the men left: kings alone, a single knight or
// bishop, or bishops all on squares of one colour.
bool InsufficientMaterial(const TrainingPosition& position);

// The legal moves of the side to move, each promotion once per piece, in
// the order the engine generates them.
std::vector<RealMove> LegalMoves(Game& game);

// Plays the move for the side to move; nothing when it is not legal there,
// otherwise the end-of-game claims after it.
std::optional<GameEndClaims> PlayRealMove(Game& game, const RealMove& move);

// The move of the side to move from-to in board squares, in real squares
// ('promotion' the engine's piece code; used only when a pawn promotes).
RealMove RealMoveOf(const Position& pos, Square from, Square to, PieceCode promotion);

}  // namespace tarvolen::datagen
