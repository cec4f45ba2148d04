#include "search/strong/StrongSearch.h"

#include <algorithm>
#include <cstdlib>

#include "search/Scores.h"
#include "search/strong/Parameters.h"

namespace tarvolen::strong {

namespace {
// The table's size until one is set.
constexpr std::size_t DefaultTableMegabytes = 16;
// However short of time, the move has seen this many complete iterations
// unless the hard limit ends the turn first.
constexpr int FloorDepth = 4;
}  // namespace

// A helper: a worker with its own evaluation state on a thread of its own.
struct StrongSearch::Helper final : WorkerHost {
    Helper(TranspositionTable& table, const nnue::Network& network, const SearchOptions& options,
           const std::atomic<bool>& stop, int index)
        : worker(table, eval, network, options, *this), stop_(stop), index_(index) {
        worker.SetRootShift(index);
    }
    bool StopNow() override { return stop_.load(std::memory_order_relaxed); }
    void RootChanged() override {}
    void LinesComplete(int) override {}
    // Deepens until told to stop: the odd helpers a ply ahead of the even.
    void Run() {
        for (int depth = 1 + index_ % 2; depth <= MaxIterationDepth && !StopNow(); ++depth) worker.RunIteration(depth);
    }

    EvalState eval;
    Worker worker;
    std::thread thread;

private:
    const std::atomic<bool>& stop_;
    int index_;
};

StrongSearch::StrongSearch(const Position& game, EvalState& eval, const SearchOptions& options, TurnTimer& timer)
    : game_(game), eval_(eval), options_(options), timer_(timer), network_(nnue::BuiltInNetwork()),
      main_(table_, eval, network_, options, *this) {}

StrongSearch::~StrongSearch() { StopHelpers(); }

bool StrongSearch::SetThreads(int threads) {
    if (threads < 1 || threads > MaxThreads) return false;
    StopHelpers();
    std::vector<std::unique_ptr<Helper>> helpers;
    helpers.reserve(static_cast<std::size_t>(threads - 1));
    for (int i = 1; i < threads; ++i) {
        auto helper = std::make_unique<Helper>(table_, network_, options_, helpersStop_, i);
        if (!helper->eval.Pawns.allocate()) return false;
        helpers.push_back(std::move(helper));
    }
    helpers_ = std::move(helpers);
    return true;
}

void StrongSearch::StartHelpers() {
    helpersStop_.store(false, std::memory_order_relaxed);
    for (auto& helper : helpers_) {
        helper->eval.VaryBonus = eval_.VaryBonus;
        helper->eval.NoiseSeed = eval_.NoiseSeed;
        helper->worker.StartTurn(game_, staticRootScore_);
    }
    for (auto& helper : helpers_) helper->thread = std::thread([h = helper.get()] { h->Run(); });
    helpersRunning_ = !helpers_.empty();
}

void StrongSearch::StopHelpers() {
    if (!helpersRunning_) return;
    helpersStop_.store(true, std::memory_order_relaxed);
    for (auto& helper : helpers_)
        if (helper->thread.joinable()) helper->thread.join();
    helpersRunning_ = false;
}

void StrongSearch::Forget() {
    StopHelpers();
    main_.Forget();
    for (auto& helper : helpers_) {
        helper->worker.Forget();
        helper->eval.Pawns.clear();
    }
}

void StrongSearch::EndTurn() {
    StopHelpers();
    main_.ResetCounts();
    for (auto& helper : helpers_) helper->worker.ResetCounts();
}

TranspositionTable::Resized StrongSearch::SetTableMegabytes(std::size_t megabytes) {
    StopHelpers();
    const TranspositionTable::Resized result = table_.Resize(megabytes);
    if (result == TranspositionTable::Resized::Done) {
        table_.Clear(Threads());
        tableUsed_ = false;
    }
    return result;
}

void StrongSearch::ClearTable() {
    StopHelpers();
    if (!tableUsed_) return;
    table_.Clear(Threads());
    tableUsed_ = false;
}

nnue::ReadResult StrongSearch::LoadNetwork(const std::string& path) {
    StopHelpers();
    const nnue::ReadResult result = nnue::ReadNetworkFile(path, network_);
    if (result.ok) {
        networkPath_ = path;
        ClearTable();
    }
    return result;
}

void StrongSearch::UseBuiltInNetwork() {
    StopHelpers();
    network_ = nnue::BuiltInNetwork();
    networkPath_.clear();
    ClearTable();
}

void StrongSearch::StartTurn(std::int16_t staticRootScore) {
    StopHelpers();
    staticRootScore_ = staticRootScore;
    depth_ = 1;
    rootCopied_ = false;
    iterationComplete_ = false;
    stop_ = false;
    budgetKnown_ = false;
    budgetStart_ = 0;
    lastBest_ = NoMove;
    speedReference_ = 0;
    speedNodes_ = 0;
}

void StrongSearch::SetNodeLimit(std::uint64_t nodes) {
    nodeLimit_ = nodes;
    main_.SetFinePolling(nodes != 0);
}

void StrongSearch::RunSlice() {
    // A turn that has spent its nodes searches no more (a ponder that
    // reached its limit before it became the turn).
    if (rootCopied_ && NodeLimitReached()) return;
    // The root list is taken when the first slice runs: the front end may
    // still narrow it after the root is prepared.
    if (!rootCopied_) {
        if (!table_.Allocated() && SetTableMegabytes(DefaultTableMegabytes) != TranspositionTable::Resized::Done)
            SetTableMegabytes(TranspositionTable::MinMegabytes);
        table_.NewSearch();
        tableUsed_ = true;
        main_.StartTurn(game_, staticRootScore_);
        rootCopied_ = true;
        StartHelpers();
    }
    iterationComplete_ = main_.RunIteration(depth_, options_.MultiPV);
}

std::uint64_t StrongSearch::TurnNodes() const {
    std::uint64_t nodes = main_.Nodes();
    for (const auto& helper : helpers_) nodes += helper->worker.Nodes();
    return nodes;
}

TurnSummary StrongSearch::Summary() const {
    const RootResult& root = main_.Root();
    TurnSummary summary{static_cast<std::int16_t>(rootCopied_ ? root.score : staticRootScore_),
                        static_cast<std::uint8_t>(depth_), main_.Nodes(), main_.QuiescenceNodes(),
                        static_cast<std::uint8_t>(main_.MaxPly())};
    for (const auto& helper : helpers_) {
        summary.nodes += helper->worker.Nodes();
        summary.quiescenceNodes += helper->worker.QuiescenceNodes();
    }
    return summary;
}

void StrongSearch::RestartBudget() {
    budgetKnown_ = false;
    budgetStart_ = timer_.ElapsedMilliseconds();
}

bool StrongSearch::Checkpoint(const TimeControl& time, std::int16_t) {
    if (!budgetKnown_) {
        budget_.Start(time);
        budgetKnown_ = true;
    }
    if (iterationComplete_) EndIteration(time);
    timer_.Measure();
    const bool outOfTime = depth_ > 1 && budget_.OutOfTime(BudgetElapsed());
    const bool over = outOfTime || depth_ > MaxIterationDepth || stop_ || NodeLimitReached();
    if (over) StopHelpers();
    return over;
}

void StrongSearch::EndIteration(const TimeControl& time) {
    timer_.Measure();
    const int depth = depth_;
    const int score = main_.Root().score;
    const LineMove best = main_.BestMove();
    const MovePair bestPair{best.from, best.to};
    const bool changed = depth > 1 && !(bestPair == lastBest_);
    lastBest_ = bestPair;
    const bool spent = budget_.IterationDone(changed, score, BudgetElapsed());
    if (time.FixedDepth > 0) {
        if (depth >= time.FixedDepth) stop_ = true;
    } else if (spent && depth >= FloorDepth) {
        stop_ = true;
    }
    // A single legal move needs no deep search.
    if (main_.RootMoveCount() == 1 && depth >= FloorDepth && time.FixedDepth == 0 && !options_.HumanDelay)
        stop_ = true;
    // A mate closer than the depth searched will not change.
    // (The ply of the mate, counted from the root at ply 1, is
    // RootBound - score for the top side's mate, score + RootBound + 1 for
    // the bottom side's.)
    const int matePly = score > 0 ? RootBound - score : score + RootBound + 1;
    if (std::abs(score) > MateScoreBound && matePly - 2 < depth) {
        const std::int64_t elapsed = timer_.Elapsed();
        if ((elapsed > 100 && !options_.HumanDelay) || (elapsed > 200 && options_.HumanDelay)) stop_ = true;
    }
    depth_ += 1;
    iterationComplete_ = false;
}

bool StrongSearch::StopNow() {
    const std::uint64_t nodes = main_.Nodes();
    if (nodeLimit_ != 0) {
        if (NodeLimitReached()) return true;
        // Asked more often for the limit's sake: the rest only as usual.
        const std::uint64_t usual = options_.SpeedLimitMode != SpeedLimitOff ? LimitedSpeedPollMask : PollMask;
        if ((nodes & usual) != 0) return false;
    }
    if (options_.SpeedLimitMode != SpeedLimitOff && nodes >= static_cast<std::uint64_t>(options_.SpeedLimit) + speedNodes_) {
        timer_.SpeedLimitPause(options_, nodes, speedReference_);
        speedNodes_ = nodes;
    }
    if (budgetKnown_ && depth_ > 1 && budget_.OutOfTime(BudgetElapsed())) return true;
    return interrupt_ != nullptr && interrupt_->InterruptRequested();
}

void StrongSearch::RootChanged() {
    timer_.Measure();
    if (reporter_ == nullptr) return;
    // Of several lines, the first changes on the way.
    Report(main_.Root(), main_.BestMove(), main_.SeveralLines() ? 1 : 0);
}

void StrongSearch::LinesComplete(int count) {
    timer_.Measure();
    if (reporter_ == nullptr) return;
    for (int k = 0; k < count; ++k) {
        const RootResult& line = main_.Line(k);
        Report(line, line.line[1], k + 1);
    }
}

void StrongSearch::Report(const RootResult& root, const LineMove& best, int multiPV) {
    IterationRecord record;
    record.depth = static_cast<std::uint8_t>(root.depth);
    record.score = static_cast<std::int16_t>(root.score);
    record.failedHigh = root.score >= root.windowHigh;
    record.failedLow = root.score <= root.windowLow;
    record.elapsed = timer_.Elapsed();
    record.nodes = Summary().nodes;
    record.best = best;
    record.multiPV = multiPV;
    // The root line holds the best move at ply 1 and the moves after it.
    const int length = root.lineLength > 2 ? root.lineLength - 2 : 0;
    for (int k = 0; k < length && k < static_cast<int>(record.line.size()); ++k)
        record.line[static_cast<std::size_t>(k)] = root.line[static_cast<std::size_t>(k + 2)];
    record.lineLength = std::min(length, static_cast<int>(record.line.size()));
    reporter_->ReportIteration(record);
}

}  // namespace tarvolen::strong
