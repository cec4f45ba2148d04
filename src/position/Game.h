// The game: the position as the players see it, its history for repetition
// claims, the record of the half-moves played, and the rules of playing a
// move on it: reading a position text, finding a legal move, playing it with
// all its bookkeeping, and the end-of-game test after it.  The game knows
// nothing of searching or of texts shown to anybody; the front end asks and
// prints.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "position/GameEnd.h"
#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// The piece a promotion letter asks for (n, b, r in either case), for side
// S; a queen for any other letter or none.
template <Side S>
constexpr PieceCode PromotionPiece(char letter) {
    using T = SideTraits<S>;
    switch (letter) {
        case 'r': case 'R': return T::Rook;
        case 'b': case 'B': return T::Bishop;
        case 'n': case 'N': return T::Knight;
        default: return T::Queen;
    }
}

class Game {
public:
    Game();

    Position& position() { return *pos_; }
    const Position& position() const { return *pos_; }

    // Repetition keys, like every position key, depend on the size of the
    // transposition table: the front end sets it once the table exists.
    void SetKeyTableSize(std::int32_t entries) { keyTableSize_ = entries; }

    // The initial position with White to move and the engine playing Black:
    // both boards, the per-ply position state, the move lists, the record,
    // the counters and the first history entry.
    void NewGame();

    // Reads a position text (placement, side to move, castling letters and
    // the en-passant square, as in FEN) from 'text'.  A position the engine
    // cannot play is refused and changes nothing: not one king a side, more
    // than 16 men a side, a pawn on its first or last rank, or the side not
    // to move in check.  An accepted position starts a game of its own, with
    // the engine's pieces Black and an empty record.
    bool SetUpPosition(std::string_view text);

    // The board turned by half a turn with the colours exchanged: the engine
    // takes the other colour.
    void Turn();

    // The slot, at 'ply', of side S's first generated move from-to (a
    // promotion finds the queen) when that move does not leave S's king
    // attacked; -1 otherwise.  Generates from the game position and leaves
    // the search board equal to the game board.
    template <Side S>
    int FindLegalMove(Square from, Square to, std::uint8_t ply);

    // Plays side S's move from-to, found legal by FindLegalMove at ply 1, with
    // the given promotion piece: makes it at ply 1 of the search board and
    // plays it on the game (PlayMadeMove).  Returns the end-of-game claims.
    template <Side S>
    GameEndClaims PlayMove(Square from, Square to, PieceCode promotion);

    // Plays the move from-to of side S, already made at ply 1 of the search
    // board, on the game: fifty-move count, repetition history, game board,
    // record and move counters; then tests the end of the game, whose claims
    // it returns.
    template <Side S>
    GameEndClaims PlayMadeMove(Square from, Square to);

    // Half-moves each colour has played in this game (the engine's decide
    // where it stands in a time control).
    std::int16_t EngineMoveCount() const { return engineMoves_; }
    std::int16_t OpponentMoveCount() const { return opponentMoves_; }
    void SetMoveCounts(std::int16_t engine, std::int16_t opponent) {
        engineMoves_ = engine;
        opponentMoves_ = opponent;
    }

    // Takes back the last 'count' half-moves: board, side to move,
    // orientation, castling rights, en-passant column, check flags, the
    // fifty-move count, the repetition history, the record and the move
    // counts return to what they were before them.  False, and nothing
    // changed, when fewer half-moves than that can be taken back (the game
    // has fewer, or is longer than its record).
    bool TakeBack(int count);

private:
    // The game as it stood before one half-move, with the repetition-history
    // entry that move overwrote.
    struct Snapshot {
        Board board{};
        std::uint8_t castle = 0;
        std::uint8_t ep = 0;
        std::uint8_t topInCheck = 0;
        std::uint8_t bottomInCheck = 0;
        std::uint8_t sideToMove = 0;
        std::uint8_t flipped = 0;
        std::uint8_t halfmoveClock = 0;
        std::int16_t engineMoves = 0;
        std::int16_t opponentMoves = 0;
        std::uint8_t historyIndex = 0;
        HistoryEntry historyEntry{};
    };

    // Writes the repetition-history entry at HalfmoveClock for the position
    // on the search board.
    void RecordPosition(std::uint8_t keySide, std::uint8_t castle, std::uint8_t ep, std::uint8_t side);
    void RecordStartingPosition();

    std::unique_ptr<Position> pos_;
    // One per half-move of the record, by its index.
    std::unique_ptr<std::array<Snapshot, RecordEntries>> snapshots_;
    std::int32_t keyTableSize_ = 0;
    std::int16_t engineMoves_ = 0;
    std::int16_t opponentMoves_ = 0;
};

}  // namespace tarvolen
