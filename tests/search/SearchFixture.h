// Searches a position to a fixed depth on a fresh engine, driving the slices
// and checkpoints directly so that a test can choose where checkpoints fall.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "position/Notation.h"
#include "search/Search.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {

struct SearchOutcome {
    std::string move;  // coordinate text of the best root move
    std::int16_t score = 0;
    std::uint64_t nodes = 0;
    std::uint64_t quiescenceNodes = 0;
    std::uint8_t maxPly = 0;
    bool operator==(const SearchOutcome&) const = default;
};

// The colour-mirrored position: ranks reversed, colours exchanged, the other
// side to move.
inline std::string MirrorFen(const std::string& fen) {
    const std::size_t space = fen.find(' ');
    std::string board = fen.substr(0, space), rest = fen.substr(space + 1);
    std::string mirrored;
    std::size_t start = 0;
    std::vector<std::string> ranks;
    while (true) {
        const std::size_t slash = board.find('/', start);
        ranks.push_back(board.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    for (std::size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i]) mirrored += std::isalpha(static_cast<unsigned char>(c)) ? (std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c;
        if (i > 0) mirrored += '/';
    }
    std::string side = rest.substr(0, 1) == "w" ? "b" : "w";
    std::string castling;
    const std::size_t castleEnd = rest.find(' ', 2);
    for (char c : rest.substr(2, castleEnd - 2))
        castling += c == '-' ? '-' : (std::isupper(c) ? std::tolower(c) : std::toupper(c));
    return mirrored + " " + side + " " + (castling.empty() ? "-" : castling) + " - 0 1";
}

// interval() gives the number of node returns allowed before each checkpoint
// (0: a checkpoint after every return); the strong search runs a whole
// iteration per slice whatever it says.
inline SearchOutcome SearchToDepth(const std::string& fen, int depth, const std::function<int()>& interval,
                                   SearchKind search = SearchKind::Classic) {
    TestEngine t;
    Engine& e = t.started();
    e.settings.Search = search;
    t.command("xboard");
    t.command("setboard " + fen);
    t.command("sd " + std::to_string(depth));
    t.command("go");  // the engine plays the side to move
    e.front.BookMoveChosen = false;
    e.driver.StartTurnClock();
    SearchOutcome out;
    if (!e.driver.PrepareRoot()) return out;
    // The clock stands still, so only the depth ends the turn.
    do {
        e.settings.SpeedLimit = static_cast<std::int16_t>(interval());
        e.driver.RunSlice();
    } while (!e.driver.Checkpoint(false, e.time, e.game.EngineMoveCount()));
    const LineMove best = e.driver.BestMove();
    out.move = MoveToText(e.game.position(), best.from, best.to).str();
    out.score = e.driver.state().Score;
    out.nodes = e.driver.state().NodeCount;
    out.quiescenceNodes = e.driver.state().QuiescenceCount;
    out.maxPly = e.driver.state().MaxPlyReached;
    return out;
}

}  // namespace tarvolen::testing
