// Fuzz target: the input is the opening book file "Tarvolen.bk".
//
// One engine is started once (with a book present, so that it looks books up)
// and put back into a fresh state for every scenario.  For each input the book
// is written to the engine's folder and looked up for the engine playing White
// and Black, at the initial position and after a few moves.  The moves played
// before the lookups are taken from the first entry of the input itself (so
// that the lookups follow lines the book holds), and after every book move the
// opponent answers with the entry's next move, so a lookup runs again deeper
// in the line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

using namespace tarvolen;
using namespace tarvolen::fuzz;

struct Harness : FuzzWorld {
    Harness() {
        startEngine("ht 4\n", "UE-=e \n");
        if (!engine->core.book.available) std::abort();
    }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

// The coordinate moves of the first entry of the input (as far as its
// characters name squares), in real coordinates.
std::vector<std::string> FirstEntryMoves(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> moves;
    auto name = [](std::uint8_t c, std::string& out) {
        const int v = c - 33;
        if (v < 0 || v > 63) return false;
        out += static_cast<char>('a' + v % 8);
        out += static_cast<char>('8' - v / 8);
        return true;
    };
    for (std::size_t i = 0; i + 1 < size && moves.size() < 16; i += 2) {
        if (data[i] == '\n' || data[i] == 'e' || data[i + 1] == 'e') break;
        std::string move;
        if (!name(data[i], move) || !name(data[i + 1], move)) break;
        moves.push_back(move);
    }
    return moves;
}

void FeedText(XboardFrontEnd& engine, std::string_view text) { FeedLine(engine, ShortText(text)); }

// The book part of stage A: a new turn that only consults the book; a chosen
// move is played as the end of the turn plays it.  True when a move was played.
bool BookTurn(XboardFrontEnd& engine) {
    engine.driver.StartTurnClock();
    engine.core.book.moveChosen = false;
    engine.driver.StartTurn();
    engine.LookUpBook();
    if (!engine.core.book.moveChosen) return false;
    engine.PlayEngineMove();
    return true;
}

void RunScenario(Harness& h, const std::vector<std::string>& line, bool engineWhite, std::size_t prefix) {
    XboardFrontEnd& engine = *h.engine;
    ResetEngine(engine, h.clock, h.random);
    FeedText(engine, "xboard");
    if (engineWhite) FeedText(engine, "go");  // turns the board: the engine plays White
    FeedText(engine, "force");
    std::size_t next = 0;
    for (; next < prefix && next < line.size(); ++next) FeedText(engine, line[next]);
    FeedText(engine, "go");
    for (int turn = 0; turn < 8; ++turn) {
        if (!engine.game.position().topToMove()) return;
        if (!BookTurn(engine)) return;
        // The engine played the line's move when it followed the first entry.
        next += 1;
        if (next >= line.size()) return;
        FeedText(engine, line[next]);
        next += 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    h.folder.write(BookFileName, data, size);
    std::vector<std::string> line = FirstEntryMoves(data, size);
    if (line.empty()) line = {"e2e4", "e7e5", "g1f3", "b8c6"};
    for (std::size_t prefix = 0; prefix <= 5; ++prefix) RunScenario(h, line, prefix % 2 == 0, prefix);
    return 0;
}
