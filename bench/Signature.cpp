// The search benchmark: a fixed list of positions searched to a fixed depth
// by fresh engines.  The total node count is the search's signature: a pure
// speed-up leaves it unchanged; a change of behaviour states the new one.
//
// Usage: tarvolen_signature [--search strong] [--eval network] [depth]        (default 7)
//        tarvolen_signature [--search strong] [--eval network] --expect FILE
//
// The classic search is measured unless "--search strong" asks for the
// strong one, whose signature is pinned in a file of its own.  "--eval
// network" lets the strong search evaluate with the built-in network
// instead of the classic evaluation (the classic search has no choice).
//
// With --expect the program searches every depth listed in FILE (lines
// "depth nodes"; '#' starts a comment) and fails, naming the depth, the
// expected and the actual count, when a signature differs.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/EngineAssembly.h"
#include "testsupport/StandIns.h"

namespace {

using namespace tarvolen;

// The node count and the move of the turn, from what the engine printed.
struct TurnResult {
    std::uint64_t nodes = 0;
    std::string move;
};
TurnResult ReadTurn(const std::vector<std::string>& output) {
    TurnResult r;
    for (const std::string& text : output) {
        if (text.rfind("Total nodes:", 0) == 0) r.nodes = std::strtoull(text.c_str() + 12, nullptr, 10);
        if (text.rfind("move ", 0) == 0) r.move = text.substr(5);
    }
    return r;
}

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 b - - 0 1",
    "r2q1rk1/1ppnbppp/p2p1nb1/3Pp3/2P1P1P1/2N2N1P/PPB1QP2/R1B2RK1 b - - 0 1",
    "r1bqkb1r/4npp1/p1p4p/1p1pP1B1/8/1B6/PPPN1PPP/R2Q1RK1 w kq - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "8/3k4/8/8/8/8/3P4/3K4 w - - 0 1",
    "4k3/8/8/8/8/8/8/4KBN1 w - - 0 1",
    "8/5k2/8/8/8/8/2K5/4Q3 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "3b4/5kp1/1p1p1p1p/pP1PpP1P/P1P1P3/3KN3/8/8 w - - 0 1",
    "2K5/p7/7P/5pR1/8/5k2/r7/8 w - - 0 1",
};

// What one position's search gave: its node count and its move.
struct Result {
    std::uint64_t nodes = 0;
    std::string move;
};

void PrintPosition(int index, const Result& r) {
    std::printf("%2d %12llu  %s\n", index, static_cast<unsigned long long>(r.nodes), r.move.c_str());
    std::fflush(stdout);
}

// Searches every position at the depth, each by a fresh engine.

bool SearchAll(int depth, SearchKind search, StrongEval evaluation, std::vector<Result>& results, bool printEach) {
    results.clear();
    for (const char* fen : Positions) {
        testing::ScriptedConsole console;
        testing::ManualClock clock;  // never moves: no turn runs out of time
        clock.now = 0;
        clock.tick = 0;  // the start-up seed
        LinearRandom random(1);
        auto assembly = std::make_unique<EngineAssembly>(console, clock, random);
        XboardFrontEnd* engine = &assembly->engine;
        if (!engine->StartUp()) return false;
        engine->settings.Search = search;
        engine->settings.StrongEvaluation = evaluation;
        auto command = [&](const std::string& line) {
            engine->front.InputLine.assign(line);
            engine->InterpretLine();
        };
        command("xboard");
        command(std::string("setboard ") + fen);
        command("sd " + std::to_string(depth));
        command("go");
        do {
            engine->EngineStage();
        } while (engine->driver.TurnInProgress());
        const TurnResult turn = ReadTurn(console.output);
        results.push_back(Result{turn.nodes, turn.move});
        if (printEach) PrintPosition(static_cast<int>(results.size()), results.back());
    }
    return true;
}

std::uint64_t Total(const std::vector<Result>& results) {
    std::uint64_t total = 0;
    for (const Result& r : results) total += r.nodes;
    return total;
}

// One line of the pin file: the signature expected at a depth.
struct Pin {
    int depth = 0;
    std::uint64_t nodes = 0;
};

// Reads the "depth nodes" lines of the pin file; false (with a message) when
// the file is missing, a line is not two numbers, or nothing is listed.
bool ReadPins(const char* path, std::vector<Pin>& pins) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "Signature: cannot read %s\n", path);
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank or comment only
        std::istringstream fields(line);
        Pin pin;
        std::string rest;
        if (!(fields >> pin.depth >> pin.nodes) || (fields >> rest) || pin.depth < 1 || pin.depth > 40) {
            std::fprintf(stderr, "Signature: %s line %d is not \"depth nodes\": %s\n", path, number, line.c_str());
            return false;
        }
        pins.push_back(pin);
    }
    if (pins.empty()) {
        std::fprintf(stderr, "Signature: %s lists no depth\n", path);
        return false;
    }
    return true;
}

int CheckPins(const char* path, SearchKind search, StrongEval evaluation) {
    std::vector<Pin> pins;
    if (!ReadPins(path, pins)) return 2;
    int mismatches = 0;
    std::vector<Result> results;
    for (const Pin& pin : pins) {
        if (!SearchAll(pin.depth, search, evaluation, results, false)) return 1;
        const std::uint64_t total = Total(results);
        std::printf("Depth %d\nBench: %llu\n", pin.depth, static_cast<unsigned long long>(total));
        if (total != pin.nodes) {
            // The positions' counts show where the searches went apart.
            for (std::size_t i = 0; i < results.size(); ++i) PrintPosition(static_cast<int>(i + 1), results[i]);
            std::fprintf(stderr, "Signature mismatch at depth %d: expected %llu, actual %llu\n", pin.depth,
                         static_cast<unsigned long long>(pin.nodes), static_cast<unsigned long long>(total));
            ++mismatches;
        }
    }
    std::fflush(stdout);
    if (mismatches != 0) {
        std::fprintf(stderr,
                     "The search's node counts differ from %s.  A speed-up must leave them alone; a deliberate "
                     "change of search behaviour updates the file and states the new \"Bench: N\" in its commit "
                     "message.\n",
                     path);
        return 1;
    }
    std::printf("Signature matches %s\n", path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    SearchKind search = SearchKind::Classic;
    StrongEval evaluation = StrongEval::Classic;
    while (args.size() >= 2 && (args[0] == "--search" || args[0] == "--eval")) {
        const std::string value(args[1]);
        if (args[0] == "--search" && (value == "strong" || value == "classic")) {
            search = value == "strong" ? SearchKind::Strong : SearchKind::Classic;
        } else if (args[0] == "--eval" && (value == "network" || value == "classic")) {
            evaluation = value == "network" ? StrongEval::Network : StrongEval::Classic;
        } else {
            std::fprintf(stderr, "Signature: unknown %s \"%s\" (%s)\n", std::string(args[0]).c_str(), value.c_str(),
                         args[0] == "--search" ? "classic or strong" : "classic or network");
            return 2;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (evaluation == StrongEval::Network && search != SearchKind::Strong) {
        std::fprintf(stderr, "Signature: --eval network needs --search strong (the classic search has no choice)\n");
        return 2;
    }
    if (!args.empty() && args[0] == "--expect") {
        if (args.size() != 2) {
            std::fprintf(stderr, "Usage: tarvolen_signature [--search classic|strong] [--eval classic|network] --expect FILE\n");
            return 2;
        }
        return CheckPins(std::string(args[1]).c_str(), search, evaluation);
    }
    const char* usage =
        "Usage: tarvolen_signature [--search classic|strong] [--eval classic|network] [DEPTH | --expect FILE]\n";
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s", usage);
        return 0;
    }
    const int depth = !args.empty() ? std::atoi(std::string(args[0]).c_str()) : 7;
    if (args.size() > 1 || depth < 1 || depth > 40) {
        // A depth of 0 would never end, and words after the depth are not read.
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<Result> results;
    if (!SearchAll(depth, search, evaluation, results, true)) return 1;
    const std::uint64_t total = Total(results);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("Total nodes: %llu\nTime: %.2f s\nNodes/second: %.0f\nBench: %llu\n",
                static_cast<unsigned long long>(total), seconds, seconds > 0 ? total / seconds : 0.0,
                static_cast<unsigned long long>(total));
    return 0;
}
