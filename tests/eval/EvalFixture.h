// A game whose search board is set up from a position text, with the
// evaluation's own state and options beside it, for checking evaluation
// terms: no engine is started.
//
// With the board as set up (Flipped 0) Black is the top side: lower-case
// letters are codes 1..6, rank 8 is internal row 0 and file a column 0, so
// a8 = 21, h8 = 28, a1 = 91, h1 = 98, and square = 21 + 10 x (8 - rank) + file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "eval/EvalTerms.h"
#include "eval/Evaluate.h"
#include "position/Game.h"

namespace tarvolen::testing {

struct EvalBoard {
    // What the evaluation works with: the game's position, its tables and
    // its options (all as a new game leaves them).
    struct Parts {
        Game game;
        EvalState eval;
        EvalOptions settings;
    };
    Parts e;

    EvalBoard() {
        e.eval.Pawns.allocate();
        e.game.NewGame();
    }

    // Sets up the position and copies it to the search board; false when the
    // engine refused the text.
    // The evaluation does not depend on the side to move, so a position the
    // engine refuses because the side that has just moved stands in check is
    // set up with the other side to move.
    bool set(const std::string& fen) {
        if (!trySet(fen)) {
            const std::size_t side = fen.find(' ');
            if (side == std::string::npos || side + 1 >= fen.size()) return false;
            std::string other = fen;
            other[side + 1] = fen[side + 1] == 'b' ? 'w' : 'b';
            if (!trySet(other)) return false;
        }
        copyToSearchBoard();
        return true;
    }
    bool trySet(const std::string& fen) { return e.game.SetUpPosition(fen); }
    // Turns the position by half a turn with colours exchanged (Flipped toggles).
    void turn() {
        e.game.Turn();
        copyToSearchBoard();
    }
    void copyToSearchBoard() {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                e.game.position().SearchBoard[SquareAt(row, column)] = e.game.position().GameBoard[SquareAt(row, column)];
    }
    const Board& board() const { return e.game.position().SearchBoard; }

    ScanRecord scan() const {
        std::int16_t positional = 0;
        return scan(positional);
    }
    ScanRecord scan(std::int16_t& positional) const {
        ScanRecord record;
        positional = 0;
        ScanFull(e.game.position().SearchBoard, record, positional);
        return record;
    }
    std::int16_t evaluate() { return Evaluate(e.game.position(), e.eval, e.settings); }
};

}  // namespace tarvolen::testing
