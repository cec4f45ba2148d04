/*
 * Sends each turn's calls to the strong search when it is chosen and the turn is no book turn,
 * otherwise to the classic one; book turns, table clearing, node limits and a new game's random
 * draws are handled here for both.
 */
#include "search/SearchDriver.h"

#include "search/RootMoves.h"

namespace tarvolen {

// timer_ is declared before both searches, so it exists when they take it by reference.
SearchDriver::SearchDriver(Position& pos, HashTable& hash, EvalState& eval, const SearchOptions& options,
                           Clock& clock, Random& random)
    : pos_(pos), hash_(hash), eval_(eval), options_(options), random_(random), timer_(clock),
      classic_(pos, hash, eval, options, timer_, random), strong_(pos, eval, options, timer_) {}

void SearchDriver::SetReporter(SearchReporter& reporter) {
    classic_.SetReporter(&reporter);
    strong_.SetReporter(&reporter);
}

// ---------------------------------------------------------------------------
// Games and turns

void SearchDriver::ForgetLine() {
    classic_.Forget();
    strong_.Forget();
    ClearTables();
}

void SearchDriver::ClearTables() {
    hash_.clear();
    strong_.ClearTable();
}

void SearchDriver::NewGame() {
    classic_.NewGame();
    strong_.Forget();
    strong_.EndTurn();
    eval_.Pawns.clear();
    timer_.ClearElapsed();
    ClearTables();
    eval_.VaryBonus.fill(0);
    if (options_.VaryMoves)
        for (auto& bonus : eval_.VaryBonus) bonus = static_cast<std::int16_t>(static_cast<int>(random_.below(3)) - 1);
    if (options_.StrengthNoise != 0) DrawNoiseSeed();
}

void SearchDriver::DrawNoiseSeed() {
    constexpr std::uint32_t Range = 0xFFFFFFFFU;
    const std::uint64_t high = random_.below(Range);
    // Two draws, each below 0xFFFFFFFF, fill the high and low halves of the 64-bit seed.
    eval_.NoiseSeed = high << 32 | random_.below(Range);
}

void SearchDriver::StartTurn() {
    bookTurn_ = false;
    SetNodeLimit(0);
    classic_.PrepareTurn();
}

void SearchDriver::EndTurn(bool bookMove) {
    if (!bookMove) AgeHash(hash_);
    classic_.EndTurn();
    strong_.EndTurn();
}

void SearchDriver::RestrictRootMoves(const MovePair* allowed, int count) {
    Position& pos = pos_;
    if (pos.LastMoveIndex[1] == NoMoves) return;
    auto isAllowed = [&](int slot) {
        for (int i = 0; i < count; ++i)
            if (allowed[i].from == pos.Moves.from(slot, 1) && allowed[i].to == pos.Moves.to(slot, 1)) return true;
        return false;
    };
    int kept = 0;
    for (int i = 0; i <= pos.LastMoveIndex[1]; ++i) kept += isAllowed(i) ? 1 : 0;
    if (kept == 0) return;
    kept = 0;
    for (int i = 0; i <= pos.LastMoveIndex[1]; ++i) {
        if (!isAllowed(i)) continue;
        // Copying forward in place is sound as kept never passes i: allowed slots 2 and 5 become
        // slots 0 and 1, last index 1.
        CopyListMove(pos.Moves, 1, kept, i);
        ++kept;
    }
    pos.LastMoveIndex[1] = static_cast<std::uint8_t>(kept - 1);
}

void SearchDriver::ChooseBookMove(Square from, Square to) {
    // Set first: StrongThinks turns false, so Active, BestMove and Summary use the classic search
    // until StartTurn clears it.
    bookTurn_ = true;
    classic_.ChooseBookMove(from, to);
}

void SearchDriver::SetNodeLimit(std::uint64_t nodes) {
    nodeLimit_ = nodes;
    classic_.SetNodeLimit(nodes);
    strong_.SetNodeLimit(nodes);
}

bool SearchDriver::PrepareRoot() {
    if (!classic_.PrepareRoot()) return false;
    // The classic search builds the root list and static score in every case; the active search
    // starts its turn from that score.
    Active().StartTurn(classic_.state().StaticRootScore);
    return true;
}

bool SearchDriver::Checkpoint(bool bookMove, const TimeControl& time, std::int16_t engineMoveCount) {
    if (bookMove) {
        // A book turn searches nothing: only the elapsed time is taken, and the turn ends at once.
        timer_.Measure();
        return true;
    }
    return Active().Checkpoint(time, engineMoveCount);
}

int SearchDriver::BestRootSlot() const {
    if (!StrongThinks()) return classic_.BestRootSlot();
    const LineMove best = BestMove();
    // The strong search's best move is sought in the root list by squares and promotion; slot 0
    // when none matches or the list is empty.
    for (int i = 0; i <= pos_.LastMoveIndex[1] && pos_.LastMoveIndex[1] != NoMoves; ++i)
        if (pos_.Moves.from(i, 1) == best.from && pos_.Moves.to(i, 1) == best.to &&
            pos_.Moves.promotion(i, 1) == best.promotion)
            return i;
    return 0;
}

}  // namespace tarvolen
