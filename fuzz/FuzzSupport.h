// Small stand-ins shared by the fuzz targets: a console that reads lines from
// the fuzz input and throws the output away, a clock that only moves when told
// to, a resettable random generator, a private working folder, and helpers
// that put an engine back into a known state and let it take a bounded turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "frontend/EngineAssembly.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Random.h"
#include "runtime/Text.h"
#include "testsupport/StandIns.h"

namespace tarvolen::fuzz {

// A small book for the targets that start an engine: 1.e4 e5 2.Nf3, 1.e4
// c5, 1.e4 e6 2.d4, 1.d4 d5 2.c4, 1.d4 Nf6 2.c4, 1.Nf3 d5, 1.c4 e5,
// 1.e4 e5 2.Nf3 Nc6 3.Bb5 (the last line's first entry).
constexpr std::string_view SmallBook =
    "UE-=_Ne UE+;e UE-5TDe \n"
    "TD,<SCe TD'6SCe _N,<e \n"
    "SC-=e UE-=_N\"3^:e UEe \n"
    "UE-=_N\"3^:e \n";

// The stand-ins the tests use.  The console reads nothing by itself (the
// targets feed lines directly) and drops its output, or copies it to standard
// error when TARVOLEN_FUZZ_ECHO is set (to watch what one input does when it
// is run alone).
class SilentConsole final : public testing::ScriptedConsole {
public:
    SilentConsole() {
        record = false;
        echo = std::getenv("TARVOLEN_FUZZ_ECHO") != nullptr;
    }
};
using testing::FixedRandom;
using testing::ManualClock;

// A fresh folder under the system's temporary folder, removed at exit.
class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvolen-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& str() const { return path_; }
    void write(std::string_view name, const std::uint8_t* data, std::size_t size) const {
        std::ofstream file(path_ + "/" + std::string(name), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void write(std::string_view name, std::string_view text) const {
        write(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    void remove(std::string_view name) const {
        std::error_code ignored;
        std::filesystem::remove(path_ + "/" + std::string(name), ignored);
    }

private:
    std::string path_;
};

// What every target keeps across inputs: a private working folder and the
// stand-ins an engine is built with, and the engine once started.
struct FuzzWorld {
    WorkFolder folder;
    SilentConsole console;
    ManualClock clock;
    FixedRandom random;
    std::unique_ptr<EngineAssembly> parts;
    XboardFrontEnd* engine = nullptr;

    // Writes the configuration and book files, then builds and starts the engine.
    void startEngine(std::string_view config, std::string_view book) {
        folder.write(ConfigFileName, config);
        folder.write(BookFileName, book);
        parts = std::make_unique<EngineAssembly>(console, clock, random, TextFiles(folder.str()));
        engine = &parts->engine;
        if (!engine->StartUp()) std::abort();
    }
};

// Splits the input into lines the way the console does: a line feed ends a
// line, a carriage return right before it is dropped, only the first 255
// characters of a line are kept.  A last line without its line feed counts.
template <typename Visit>
void ForEachLine(const std::uint8_t* data, std::size_t size, Visit&& visit) {
    std::size_t start = 0;
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\n') ++end;
        std::size_t length = end - start;
        if (length > 0 && end < size && data[end - 1] == '\r') --length;
        ShortText line;
        line.assign(std::string_view(reinterpret_cast<const char*>(data + start), length));
        if (!visit(line)) return;
        start = end + 1;
    }
}

// Puts an engine that has been started up back to the state of a fresh start:
// every game, search and time value reset, the hash table emptied as its
// allocation leaves it, then a new game.  Settings and the book check stay.
inline void ResetEngine(XboardFrontEnd& engine, ManualClock& clock, FixedRandom& random) {
    clock.now = 100000;
    random.state = 1;
    const bool bookAvailable = engine.core.book.available;
    engine.front = FrontEndState{};
    engine.core.book = BookState{};
    engine.core.book.available = bookAvailable;
    engine.core.ownBook = true;
    engine.core.ponder = false;
    engine.time = TimeControl{};
    engine.game.position() = Position{};
    engine.driver.state() = SearchState{};
    engine.thinking = ThinkingState{};
    engine.eval.VaryBonus.fill(0);
    engine.eval.LazyUpper = InfiniteScore;
    engine.eval.LazyLower = -InfiniteScore;
    HashTable& hash = engine.hash;
    if (hash.allocated()) {
        const std::size_t count = static_cast<std::size_t>(hash.HashEntries) + HashSpareEntries;
        std::memset(hash.HashLockTable.get(), 0, count * sizeof(std::uint16_t));
        std::memset(hash.HashCheckTable.get(), 0, count);
        std::memset(hash.HashFrom.get(), NoMoveSquare, count);
        std::memset(hash.HashTo.get(), NoMoveSquare, count);
        std::memset(hash.HashFlags.get(), HashClearedFlags, count);
        std::memset(hash.HashScore.get(), 0, count * sizeof(std::int16_t));
    }
    engine.StartNewGame();
}

// Lets the engine think and play while it is its turn, as stage A of the main
// loop does, with the depth held at 2 so that one turn stays short.  The clock
// moves a little with every pass so that time limits can end a turn as well.
// Returns false when the turn did not end within the allowed passes.
inline bool RunEngineTurn(XboardFrontEnd& engine, ManualClock& clock, int maxPasses = 200) {
    engine.time.FixedDepth = 2;
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (!engine.game.position().topToMove() || engine.front.ForceMode || engine.front.QuitRequested) return true;
        engine.EngineStage();
        clock.now += 7;
    }
    return !engine.game.position().topToMove() || engine.front.ForceMode;
}

// One line as the main loop hands it on: to the interpreter, then, when it
// begins with a coordinate move, to the move acceptance for the colour to move.
inline void FeedLine(XboardFrontEnd& engine, const ShortText& line) {
    engine.front.InputLine = line;
    engine.InterpretLine();
    if (engine.InputIsCoordinateMove()) engine.TryUserMove(engine.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
}

}  // namespace tarvolen::fuzz
