// A line of moves replayed from the game position on the scratch ply of the
// search board, for work that must not disturb a search in progress (naming
// the moves of the expected line, following it through the table).  The
// search board's squares and the current ply are kept aside while the line
// lasts and put back when it ends.
#pragma once

#include <cstdint>

#include "position/MakeMove.h"
#include "position/Position.h"

namespace tarvolen {

class ScratchLine {
public:
    explicit ScratchLine(Position& pos) : pos_(pos), savedPly_(pos.CurrentPly) {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                pos.LineBoard[SquareAt(row, column)] = pos.SearchBoard[SquareAt(row, column)];
        CopyGameToSearch(pos);
        pos.CastleRights[ScratchPly] = pos.CastleRights[0];
        pos.EpFile[ScratchPly] = pos.EpFile[0];
    }
    ~ScratchLine() {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                pos_.SearchBoard[SquareAt(row, column)] = pos_.LineBoard[SquareAt(row, column)];
        pos_.CurrentPly = savedPly_;
    }
    ScratchLine(const ScratchLine&) = delete;
    ScratchLine& operator=(const ScratchLine&) = delete;

    // Plays the next move of the line; the castling rights and en-passant
    // column after it become the scratch ply's.
    void Play(Square from, Square to, std::uint8_t promotion) {
        pos_.Moves.from(0, ScratchPly) = from;
        pos_.Moves.to(0, ScratchPly) = to;
        pos_.Moves.promotion(0, ScratchPly) = promotion;
        MakeMove(pos_, 0, ScratchPly);
        pos_.CastleRights[ScratchPly] = pos_.CastleRights[ScratchPly + 1];
        pos_.EpFile[ScratchPly] = pos_.EpFile[ScratchPly + 1];
    }

private:
    Position& pos_;
    std::uint8_t savedPly_;
};

}  // namespace tarvolen
