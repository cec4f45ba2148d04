// Tarvolen: wires the real console, clock and random generator to one engine.
#include <csignal>

#include "frontend/Engine.h"
#include "runtime/Clock.h"
#include "runtime/Console.h"
#include "runtime/Random.h"

int main() {
    // xboard sends SIGINT after moves to engines that do not declare otherwise;
    // a closed GUI pipe must end the engine through end of input, not a signal.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    tarvolen::StdConsole console;
    tarvolen::SystemClock clock;
    tarvolen::LinearRandom random;
    tarvolen::Engine engine(console, clock, random);
    return engine.Run();
}
