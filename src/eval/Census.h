// The census of a position: where each kind of man stands, the material
// balance and the number of men.  The evaluation takes one per call; it
// keeps the last one of each ply, so that the next position searched below
// it is counted from it by looking only at the squares that differ.
#pragma once

#include <array>
#include <cstdint>

#include "eval/SquareSets.h"
#include "position/Position.h"

namespace tarvolen {

// The men of a position by piece code: for each code the set of its squares
// as bits idx = 8 x row + column.  Walking a set from its lowest bit visits
// that kind's men in scan order (row by row, column by column).
using MenByCode = std::array<SquareSet, BottomKing + 1>;

// What one walk over the occupied squares learns: the material balance, the
// number of men and where each kind stands.  The lazy exit needs only the
// first two; the scan proper works from the sets.
struct Census {
    std::int16_t material = 0;
    int men = 0;
    MenByCode byCode;  // only the twelve codes of men are used (a census sets all of them)
};

// A census together with the 64 playing squares it was taken of (by idx).
struct KeptCensus {
    std::array<PieceCode, 64> codes{};
    Census census{};
    bool valid = false;
};

}  // namespace tarvolen
