// Tarvolen: builds the parts on the real console, clock and random generator
// and wires them together.
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "eval/EvalState.h"
#include "frontend/Engine.h"
#include "frontend/XboardFrontEnd.h"
#include "frontend/Settings.h"
#include "frontend/UciFrontEnd.h"
#include "hash/HashTable.h"
#include "position/Game.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Files.h"
#include "runtime/InputThread.h"
#include "runtime/Random.h"
#include "search/SearchDriver.h"

namespace {

constexpr std::string_view Usage =
    "Usage: tarvolen [--help | --version]\n"
    "\n"
    "Tarvolen 2.0, a chess engine.  Without options it starts at the console:\n"
    "type moves such as e2e4 and commands such as new, go, force, undo, remove,\n"
    "level, sd, st, hint, huh and quit.  Interfaces switch it to their protocol\n"
    "with the line \"xboard\" or \"uci\".\n"
    "\n"
    "It reads TConfig.txt and the opening book Tarvolen.bk from the working\n"
    "folder, else from the folder of the program, else from its data folder;\n"
    "the log Tarvolen.log is written in the working folder.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";

// Where the program looks for its configuration and book when the working
// folder has none: beside the program, in the data folder of an installation
// under the program's own prefix, and in the data folder it was built for.
std::vector<std::string> DataFolders() {
    std::vector<std::string> folders;
#ifdef TARVOLEN_WORKING_FOLDER_ONLY
    return folders;
#endif
    const std::string own = tarvolen::ExecutableFolder();
    if (!own.empty()) {
        folders.push_back(own);
        folders.push_back(own + "/../share/games/tarvolen");
    }
#ifdef TARVOLEN_DATA_DIR
    folders.emplace_back(TARVOLEN_DATA_DIR);
#endif
    return folders;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvolen;
    if (argc > 1) {
        const std::string_view option = argv[1];
        if (option == "--help" || option == "-h") {
            std::fwrite(Usage.data(), 1, Usage.size(), stdout);
            return 0;
        }
        if (option == "--version") {
            std::puts("Tarvolen 2.0");
            return 0;
        }
        std::fprintf(stderr, "tarvolen: unknown option '%s'\n", argv[1]);
        std::fwrite(Usage.data(), 1, Usage.size(), stderr);
        return 2;
    }
    // xboard sends SIGINT after moves to engines that do not declare otherwise;
    // a closed GUI pipe must end the engine through end of input, not a signal.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    // Standard input is read on a thread of its own, so that commands
    // reach a thinking engine as they arrive.
    ThreadedStdConsole console;
    SystemClock clock;
    LinearRandom random;

    Settings settings;
    Game game;
    HashTable hash;
    EvalState eval;
    SearchDriver driver(game.position(), hash, eval, settings, clock, random);
    Engine engine(random, TextFiles(".", DataFolders()), EngineParts{settings, game, hash, eval, driver});
    XboardFrontEnd xboard(console, clock, engine);
    const int status = xboard.Run();
    if (!xboard.front.UciRequested) return status;
    // "uci" was read: the UCI front end goes on with the same engine.
    UciFrontEnd uci(console, engine);
    return uci.Run();
}
