// Every part of a console/xboard engine in one object, wired as main() wires
// them: for programs and tests that run a whole engine on their own console,
// clock and random generator (benchmarks, fuzzers, test fixtures).
#pragma once

#include <memory>

#include "eval/EvalState.h"
#include "frontend/Engine.h"
#include "frontend/XboardFrontEnd.h"
#include "frontend/Settings.h"
#include "hash/HashTable.h"
#include "position/Game.h"
#include "search/SearchDriver.h"

namespace tarvolen {

struct EngineAssembly {
    EngineAssembly(Console& console, Clock& clock, Random& random, TextFiles files = TextFiles())
        : driver(game.position(), hash, eval, settings, clock, random),
          core(random, std::move(files), EngineParts{settings, game, hash, eval, driver}),
          engine(console, clock, core) {}
    EngineAssembly(const EngineAssembly&) = delete;
    EngineAssembly& operator=(const EngineAssembly&) = delete;

    Settings settings;
    Game game;
    HashTable hash;
    EvalState eval;
    SearchDriver driver;
    Engine core;             // the engine without its protocol
    XboardFrontEnd engine;   // its console/xboard front end
};

}  // namespace tarvolen
