// What a search tells the front end about a turn, whichever search thinks:
// the iteration records of its thinking output, and the question it asks
// while it runs.  The searches never print.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

// A move of the expected line, with the piece a pawn becomes when it
// promotes (the root move keeps its own choice; later moves promote to a
// queen).
struct LineMove {
    Square from = NoSquare;
    Square to = NoSquare;
    std::uint8_t promotion = 0;
};

// What the search reports each time the root result changes: the iteration,
// its score with the window it failed against, the time and nodes so far,
// the best root move and the line the search expects after it, read back
// from the transposition table.
struct IterationRecord {
    std::uint8_t depth = 0;
    std::int16_t score = 0;
    bool failedHigh = false;  // the score reached the window's upper edge: a lower bound
    bool failedLow = false;   // the score reached the window's lower edge: an upper bound
    std::int64_t elapsed = 0; // hundredths since the turn began
    std::uint64_t nodes = 0;
    LineMove best;
    // The expected replies and continuations after the best move.
    std::array<LineMove, PlyCount> line{};
    int lineLength = 0;
    // With several root lines (MultiPV), this line's rank: 1 for the best;
    // 0 when the search keeps one line only.
    int multiPV = 0;
};

// Where the search's results go: a front end formats them for its protocol.
// The search never prints.
class SearchReporter {
public:
    virtual ~SearchReporter() = default;
    virtual void ReportIteration(const IterationRecord& record) = 0;
};

// Asked by a search that runs long between its checkpoints: true when the
// front end has something to attend to now (a command waiting, a node limit
// reached), so that the search hands control back at once.
class SearchInterrupt {
public:
    virtual ~SearchInterrupt() = default;
    virtual bool InterruptRequested() = 0;
};

}  // namespace tarvolen
