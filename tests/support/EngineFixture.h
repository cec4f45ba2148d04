// A fresh engine on a scripted console, a manual clock and scripted random
// numbers, working in its own temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/EngineAssembly.h"
#include "testsupport/StandIns.h"
#include "support/TempDir.h"

namespace tarvolen::testing {

struct TestEngine {
    TempDir dir;
    ScriptedConsole console;
    ManualClock clock;
    ScriptedRandom random;
    std::unique_ptr<EngineAssembly> parts;
    XboardFrontEnd* engine;

    TestEngine()
        : parts(std::make_unique<EngineAssembly>(console, clock, random, TextFiles(dir.str()))),
          engine(&parts->engine) {}

    // Runs the start-up and forgets what it printed.
    XboardFrontEnd& started() {
        engine->StartUp();
        console.output.clear();
        return *engine;
    }
    // Gives one line to the interpreter as the main loop would.
    std::vector<std::string> command(const std::string& line) {
        console.output.clear();
        engine->front.InputLine.assign(line);
        engine->InterpretLine();
        return console.output;
    }
};

}  // namespace tarvolen::testing
