// Fuzz target: the input is the configuration file "TConfig.txt".
//
// For every input a fresh engine runs its whole start-up in a private folder
// (configuration, hash-size messages and allocation, the book check, a new
// game), the settings are checked against the values they can take, and the
// engine then plays two short turns (depth 2) under those settings, the
// first of them from a small book (so that the human delay runs too).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"

namespace {

using namespace tarvolen;
using namespace tarvolen::fuzz;

// Each input is a configuration file of its own, so the engine is built per
// input rather than kept.
struct Harness : FuzzWorld {
    Harness() { folder.write(BookFileName, "UE-=_Ne UE+;e TD,<e \nUE-=e \n"); }
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckSettings(const Settings& s) {
    // After start-up the main table has the configured size less the pawn table's share.
    Check(s.HashEntries >= 500000 - 125000 && s.HashEntries <= 8000000 - 125000 && s.HashEntries % 125000 == 0);
    Check(s.SpeculativeStyle == 2 || s.SpeculativeStyle == 4 || s.SpeculativeStyle == 6);
    Check(s.ResignThreshold == 0 || (s.ResignThreshold >= 5 && s.ResignThreshold <= 99));
    Check(s.SpeedLimitMode <= 3);
    Check((s.SpeedLimitMode == 0 && s.SpeedLimit == 9999) || (s.SpeedLimitMode == 1 && s.SpeedLimit == 4999) ||
          (s.SpeedLimitMode >= 2 && s.SpeedLimit == 499));
    Check(s.SpeedLimitMode != 3 || !s.SelectiveSearch);
    Check(s.Kibitz == KibitzMode::Off || s.Kibitz == KibitzMode::Summary || s.Kibitz == KibitzMode::SummaryAndLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Harness& h = TheHarness();
    h.folder.remove("Tarvolen.log");
    h.folder.write(ConfigFileName, data, size);
    h.clock.now = 100000;
    h.random.state = 1;

    auto parts = std::make_unique<EngineAssembly>(h.console, h.clock, h.random, TextFiles(h.folder.str()));
    XboardFrontEnd* engine = &parts->engine;
    if (!engine->StartUp()) return 0;
    CheckSettings(engine->settings);
    Check(engine->hash.allocated() && engine->hash.HashEntries == engine->settings.HashEntries);

    // The engine plays White from the book, then answers a move by searching.
    FeedLine(*engine, ShortText("go"));
    RunEngineTurn(*engine, h.clock);
    FeedLine(*engine, ShortText("e7e5"));
    RunEngineTurn(*engine, h.clock);
    FeedLine(*engine, ShortText("d7d6"));
    RunEngineTurn(*engine, h.clock);
    engine->ShutDown();
    return 0;
}
