// A started engine whose search board is set up from a position text through
// the engine's own setboard command, for checking evaluation terms.
//
// With the board as set up (Flipped 0) Black is the top side: lower-case
// letters are codes 1..6, rank 8 is internal row 0 and file a column 0, so
// a8 = 21, h8 = 28, a1 = 91, h1 = 98, and square = 21 + 10 x (8 - rank) + file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "eval/EvalTerms.h"
#include "eval/Evaluate.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {

struct EvalBoard {
    TestEngine t;
    Engine& e;

    EvalBoard() : e(t.started()) {}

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
    bool trySet(const std::string& fen) {
        for (const auto& line : t.command("setboard " + fen))
            if (line.find("Illegal") != std::string::npos) return false;
        return true;
    }
    // Turns the position by half a turn with colours exchanged (Flipped toggles).
    void turn() {
        e.TurnBoard();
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
