// Tarvolen: builds the parts on the real console, clock and random generator
// and wires them together.
#include <csignal>

#include "eval/EvalState.h"
#include "frontend/Engine.h"
#include "frontend/Settings.h"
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
    Engine engine(console, clock, random, TextFiles(), EngineParts{settings, game, hash, eval, driver});
    return engine.Run();
}
