// Tarvolen: builds the parts on the real console, clock and random generator
// and wires them together.
#include <csignal>

#include "eval/EvalState.h"
#include "frontend/Engine.h"
#include "frontend/Settings.h"
#include "frontend/UciFrontEnd.h"
#include "hash/HashTable.h"
#include "position/Game.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Files.h"
#include "runtime/Random.h"
#include "search/SearchDriver.h"

int main() {
    using namespace tarvolen;
    // xboard sends SIGINT after moves to engines that do not declare otherwise;
    // a closed GUI pipe must end the engine through end of input, not a signal.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    StdConsole console;
    SystemClock clock;
    LinearRandom random;

    Settings settings;
    Game game;
    HashTable hash;
    EvalState eval;
    SearchDriver driver(game.position(), hash, eval, settings, clock, random);
    const EngineParts parts{settings, game, hash, eval, driver};
    Engine engine(console, clock, random, TextFiles(), parts);
    const int status = engine.Run();
    if (!engine.front.UciRequested) return status;
    // "uci" was read: the UCI front end goes on with the same parts.
    UciFrontEnd uci(console, clock, random, TextFiles(), parts, UciStart{engine.front.BookAvailable});
    return uci.Run();
}
