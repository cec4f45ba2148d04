// Tarvolen: builds the parts on the real console, clock and random generator
// and wires them together.
#include <csignal>
#include <cstdio>
#include <optional>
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
    "       tarvolen [--search classic|strong]\n"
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
    "  --version  show the version and exit\n"
    "  --search classic|strong\n"
    "             think with that search: the classic one (the default) or the\n"
    "             strong one, as \"sea 1\" in TConfig.txt does; the choice holds\n"
    "             whatever TConfig.txt says\n";

// What the command line asks for.
struct CommandLine {
    enum class Action { Play, Help, Version, Error };
    Action action = Action::Play;
    std::optional<tarvolen::SearchKind> search;  // none: as TConfig.txt says
    std::string error;                           // for Action::Error
};

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    auto fail = [&line](std::string message) {
        line.action = CommandLine::Action::Error;
        line.error = std::move(message);
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (option == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        std::string_view value;
        if (option == "--search") {
            if (i + 1 == argc) return fail("option '--search' needs a value: classic or strong");
            value = argv[++i];
        } else if (option.starts_with("--search=")) {
            value = option.substr(9);
        } else {
            return fail("unknown option '" + std::string(option) + "'");
        }
        if (value == "classic")
            line.search = tarvolen::SearchKind::Classic;
        else if (value == "strong")
            line.search = tarvolen::SearchKind::Strong;
        else
            return fail("unknown search '" + std::string(value) + "' (classic or strong)");
    }
    return line;
}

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
    const CommandLine commandLine = ReadCommandLine(argc, argv);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::fwrite(Usage.data(), 1, Usage.size(), stdout);
        return 0;
    case CommandLine::Action::Version:
        std::puts("Tarvolen 2.0");
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "tarvolen: %s\n", commandLine.error.c_str());
        std::fwrite(Usage.data(), 1, Usage.size(), stderr);
        return 2;
    case CommandLine::Action::Play:
        break;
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
    xboard.commandLineSearch = commandLine.search;
    const int status = xboard.Run();
    if (!xboard.front.UciRequested) return status;
    // "uci" was read: the UCI front end goes on with the same engine.
    UciFrontEnd uci(console, engine);
    return uci.Run();
}
