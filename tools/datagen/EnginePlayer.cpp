#include "EnginePlayer.h"

#include <stdexcept>
#include <string>

#include "eval/EvalState.h"
#include "frontend/Settings.h"
#include "hash/HashTable.h"
#include "runtime/Clock.h"
#include "runtime/Random.h"
#include "search/SearchReport.h"
#include "search/SearchDriver.h"
#include "search/TimeControl.h"

namespace tarvolen::datagen {

namespace {

// As the UCI front end sizes the tables: 125000 entries a megabyte, one
// megabyte of it for the pawn table.
constexpr std::int32_t EntriesPerMegabyte = 125000;
constexpr std::int32_t PawnTableEntries = 125000;

// Time that never passes: a turn ends by its node count alone, so that the
// same game is played however fast or loaded the machine is.
class StoppedClock final : public Clock {
public:
    std::int64_t hundredths() override { return 0; }
    std::uint32_t tickMilliseconds() override { return 0; }
    void pause(std::int64_t) override {}
};

// Stops the search once the turn has spent its nodes.
class NodeLimit final : public SearchInterrupt {
public:
    explicit NodeLimit(const SearchDriver& driver) : driver_(driver) {}
    bool InterruptRequested() override { return limit != 0 && driver_.Summary().nodes >= limit; }
    std::uint64_t limit = 0;

private:
    const SearchDriver& driver_;
};

}  // namespace

int MateScoreLimit() { return MateScoreBound; }

struct EnginePlayer::Parts {
    Parts(int hashMegabytes, bool network)
        : random(1), driver(game.position(), hash, eval, settings, clock, random), limit(driver) {
        settings.Search = SearchKind::Strong;
        settings.StrongEvaluation = network ? StrongEval::Network : StrongEval::Classic;
        settings.HashEntries = hashMegabytes * EntriesPerMegabyte - PawnTableEntries;
        if (!hash.allocate(settings.HashEntries) || !eval.Pawns.allocate())
            throw std::runtime_error("not enough memory for the engine's tables (" + std::to_string(hashMegabytes) +
                                     " MB)");
        game.SetKeyTableSize(hash.HashEntries);
        driver.SetInterrupt(limit);
    }
    ~Parts() {
        hash.release();
        eval.Pawns.release();
    }

    Settings settings;
    StoppedClock clock;
    LinearRandom random;
    Game game;
    HashTable hash;
    EvalState eval;
    SearchDriver driver;
    NodeLimit limit;
};

EnginePlayer::EnginePlayer(int hashMegabytes, bool network)
    : parts_(std::make_unique<Parts>(hashMegabytes, network)) {}
EnginePlayer::~EnginePlayer() = default;

Game& EnginePlayer::game() { return parts_->game; }
const Game& EnginePlayer::game() const { return parts_->game; }

void EnginePlayer::NewGame(bool white) {
    Parts& p = *parts_;
    p.hash.clear();
    p.driver.NewGame();
    p.game.NewGame();
    // A new game gives the engine Black; turned, it plays White.
    if (white) p.game.Turn();
}

SearchChoice EnginePlayer::Search(std::uint64_t nodes) {
    Parts& p = *parts_;
    SearchChoice choice;
    if (!p.game.position().topToMove()) throw std::logic_error("the player searched when the other side was to move");
    TimeControl time;
    time.MoveTimeTarget = UnlimitedMoveTime;
    p.limit.limit = nodes;
    p.driver.StartTurnClock();
    p.driver.StartTurn();
    if (!p.driver.PrepareRoot()) {
        p.driver.EndTurn(true);
        return choice;
    }
    for (;;) {
        p.driver.RunSlice();
        const bool over = p.driver.Checkpoint(false, time, 0);
        if (over || p.driver.Summary().nodes >= nodes) break;
    }
    const LineMove best = p.driver.BestMove();
    choice.hasMove = true;
    choice.from = best.from;
    choice.to = best.to;
    choice.promotion = best.promotion;
    choice.score = p.driver.Summary().score;
    choice.nodes = p.driver.Summary().nodes;
    p.driver.EndTurn(false);
    return choice;
}

}  // namespace tarvolen::datagen
