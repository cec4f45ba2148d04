// Fuzz target: the input is a session typed at the engine, one line per line.
//
// Each line goes to the command interpreter and, when it begins with a
// coordinate move, to the move acceptance for the colour to move, exactly as
// the main loop hands it on.  Whenever it is the engine's turn and force mode
// is off (after "go", or after a move typed for the opponent), the engine
// thinks to depth 2 and plays, as stage A of the main loop would.  One engine
// is started once (small hash table, log on, a small book) and put back into a
// fresh state before every input.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"

namespace {

using namespace tarvolen;
using namespace tarvolen::fuzz;

struct Harness : FuzzWorld {
    Harness() { startEngine("ht 4\nlog 1\n", SmallBook); }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    XboardFrontEnd& engine = *h.engine;
    // A fresh log for each input keeps the folder small.
    engine.out.createLog();
    ResetEngine(engine, h.clock, h.random);

    int lines = 0;
    ForEachLine(data, size, [&](const ShortText& line) {
        // Stage A: the engine thinks first whenever it is its turn.
        if (!RunEngineTurn(engine, h.clock)) return false;
        if (engine.front.QuitRequested != 0) return false;
        FeedLine(engine, line);
        return ++lines < 400;
    });
    if (engine.front.QuitRequested == 0) RunEngineTurn(engine, h.clock);
    return 0;
}
