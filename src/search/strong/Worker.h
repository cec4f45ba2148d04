// A worker of the strong search: a recursive alpha-beta search on a
// position of its own.
//
// One call searches one iteration from the root list at ply 1:
//   - principal variation search with aspiration windows at the root;
//   - the transposition table cuts at nodes off the principal variation;
//   - null move with a reduction that grows with depth, verified where
//     zugzwang threatens (little material) and at great depth;
//   - reverse futility, futility and late-move pruning near the leaves;
//   - late move reductions by move number, history and node type;
//   - check extensions and mate-distance pruning;
//   - moves in the order of the picker (MovePicker.h);
//   - a quiescence search of captures that do not lose material by static
//     exchange, with delta pruning, of every evasion when in check, and at
//     its first ply of the moves that give check.
// With several root lines (MultiPV) the iteration searches them one after
// another: line k is the best of the root moves from slot k on, each with
// its own aspiration window around its score of the last iteration; at the
// end the lines are ordered best first.
// The worker owns its position (a copy of the game's, taken at the start of
// a turn), its ply arrays and its history; it shares the transposition
// table with the other workers and the network (read only) with them all.
// With the network evaluation it keeps the network's sums along its path
// (eval/network/AccumulatorStack.h).  It asks its host every few hundred nodes whether to stop, and
// unwinds at once when told to.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "eval/EvalState.h"
#include "eval/network/AccumulatorStack.h"
#include "eval/network/Network.h"
#include "position/Position.h"
#include "position/Side.h"
#include "search/SearchOptions.h"
#include "search/SearchReport.h"
#include "search/strong/History.h"
#include "search/strong/KeyStack.h"
#include "search/strong/TranspositionTable.h"

namespace tarvolen::strong {

// The deepest ply the strong search enters; beyond it a node is scored
// statically (the plies above are the generators' and the output's
// scratch space).
inline constexpr int DeepestPly = 56;

// Which edge of the aspiration window the root's score last fell on.
enum class WindowFailure : std::uint8_t { None, Low, High };

// Where the root stands: the score and best move of the iteration so far,
// the window it was searched with, and the line after the best move.  With
// several root lines each has one of these.
struct RootResult {
    int depth = 0;
    int score = 0;         // the top side's view
    int windowLow = 0;
    int windowHigh = 0;
    WindowFailure failure = WindowFailure::None;
    int bestSlot = 0;      // in the worker's root list
    // The principal variation: the best root move and the moves after it.
    std::array<LineMove, PlyCount> line{};
    int lineLength = 0;
};

// What a worker asks and tells its owner while it searches.
class WorkerHost {
public:
    virtual ~WorkerHost() = default;
    // True when the search must stop now.
    virtual bool StopNow() = 0;
    // The root result changed in a way worth reporting.
    virtual void RootChanged() = 0;
    // With several root lines: the iteration is complete, and its 'count'
    // lines (Worker::Line) stand best first.
    virtual void LinesComplete(int count) = 0;
};

class Worker {
public:
    Worker(TranspositionTable& table, EvalState& eval, const nnue::Network& network, const SearchOptions& options,
           WorkerHost& host);
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Forgets history, killers and counter moves (a new game, a takeback).
    void Forget() { history_.Clear(); }
    // The start of a turn: the game position with its root list at ply 1
    // (legal moves only, in the order to try them) becomes the worker's,
    // and the root's static score seeds the first window.
    void StartTurn(const Position& game, int staticRootScore);
    // The node counts start again.
    void ResetCounts();

    // Searches iteration 'depth' from the root list, for the best 'lines'
    // root moves (as many as there are, at most).  True when it is complete
    // (the best moves then stand first in the list, in their order); false
    // when the host stopped it, with the best move found so far kept.  The
    // host hears of the lines only when the iteration is complete; of the
    // first line's changes on the way, as with a single line.
    bool RunIteration(int depth, int lines = 1);

    const RootResult& Root() const { return root_; }
    // The root moves the iteration under way has still to search, the one
    // being searched included.
    int RootMovesLeft() const { return rootMovesLeft_; }
    // Whether the iteration under way was asked for several root lines, and
    // how many it searches (no more than there are root moves); after a
    // complete iteration of several lines, line 'rank' (0 the best; Line(0)
    // is Root()).
    bool SeveralLines() const { return severalLines_; }
    int LineCount() const { return lineCount_; }
    const RootResult& Line(int rank) const { return lines_[static_cast<std::size_t>(rank)]; }
    // The best root move found, with its promotion piece.
    LineMove BestMove() const;
    int RootMoveCount() const { return pos_.LastMoveIndex[1] == NoMoves ? 0 : pos_.LastMoveIndex[1] + 1; }

    // The counts of this turn; other threads may read them while the worker
    // searches (only the worker writes them).
    std::uint64_t Nodes() const { return nodes_.load(std::memory_order_relaxed); }
    std::uint64_t QuiescenceNodes() const { return quiescenceNodes_.load(std::memory_order_relaxed); }
    int MaxPly() const { return maxPly_.load(std::memory_order_relaxed); }

    // A helper's difference from the main worker: its root moves after the
    // first are tried in another order (rotated by 'shift' places).
    void SetRootShift(int shift) { rootShift_ = shift; }
    // Whether the host is asked every few nodes rather than every few
    // hundred: a turn with a node limit (from the next iteration on).
    void SetFinePolling(bool on) { finePolling_ = on; }

private:
    template <Side S>
    int Search(int alpha, int beta, int depth, int ply, bool pvNode, bool allowNull);
    template <Side S>
    int Quiesce(int alpha, int beta, int ply, bool checks);
    // The root moves from slot 'first' on, searched within (alpha, beta);
    // the best move found and its line go to 'result'.
    int SearchRoot(int alpha, int beta, int depth, int first, RootResult& result);
    // The same to an exact score, through aspiration windows around 'guess'.
    // False when the host stopped the search.
    bool SearchLine(int depth, int first, int guess, RootResult& result);
    // An iteration of several root lines (RunIteration).
    bool RunLines(int depth);
    void SetUpRoot();

    bool On(std::uint16_t feature) const { return (options_.StrongFeaturesOff & feature) == 0; }
    // One more node: counted, and the host asked now and then.  True when
    // the search is to stop.
    bool CountNode(int ply, bool quiescence);
    template <Side S>
    int StaticEval(int ply);
    template <Side S>
    int LazyEval(int ply, int alpha, int beta);
    template <Side S>
    int NetworkEval(int ply);
    template <Side S>
    bool LeavesKingAttacked(int king, int from, int to, bool inCheck) const;
    template <Side S>
    bool GivesCheck(int enemyKing, int from, int to) const;
    template <Side S>
    bool ArriveAfterMove(int ply, int slot, bool inCheck);
    // What making side S's move of 'slot' would show, read off the board with
    // the man set on its new square and taken back: whether the move is legal
    // and whether it gives check.  Only for a move that is no king move, no
    // en passant and no promotion, by a side not in check.
    struct Trial {
        bool legal = false;
        bool check = false;
    };
    template <Side S>
    Trial TryOnBoard(int ply, int slot, int from, int to);
    template <Side S>
    void ArriveAfterNullMove(int ply);
    Continuation ContinuationAt(int ply);
    void CopyLine(int ply, const LineMove& move);
    void Report();
    void Store(int ply, MovePair move, int depth, Bound bound, int score, int staticEval);

    TranspositionTable& table_;
    EvalState& eval_;
    const nnue::Network& network_;
    const SearchOptions& options_;
    WorkerHost& host_;

    Position pos_;
    KeyStack keys_;
    History history_;
    // The network's sums along the path, and whether this iteration
    // evaluates with the network (read from the options at its start).
    std::unique_ptr<nnue::AccumulatorStack> sums_;
    bool useNetwork_ = false;

    bool aborted_ = false;
    bool shortTests_ = true;  // the root lets the check tests after a move build on them
    std::uint64_t pollMask_ = 0;
    bool finePolling_ = false;
    int lastScore_ = 0;       // the last complete iteration's score
    int staticRootScore_ = 0;
    std::atomic<std::uint64_t> nodes_{0};
    std::atomic<std::uint64_t> quiescenceNodes_{0};
    std::atomic<int> maxPly_{0};
    int rootShift_ = 0;

    // Per ply: the static score (-InfiniteScore where the side to move was
    // in check), and the move that led to the next ply with its man (Empty
    // after a null move).
    PlyArray<int> staticEval_{};
    PlyArray<MovePair> played_{};
    PlyArray<PieceCode> playedPiece_{};

    // The principal variation of each ply.
    std::array<std::array<LineMove, PlyCount>, PlyCount> line_{};
    PlyArray<int> lineLength_{};

    RootResult root_;
    int rootMovesLeft_ = 0;
    // With several root lines: how many there are this iteration, the lines
    // of the last complete iteration (best first), and how many of those
    // this turn has (their scores centre the next iteration's windows).
    bool severalLines_ = false;
    int lineCount_ = 1;
    std::vector<RootResult> lines_;
    int linesKnown_ = 0;
    // What the last report said, so that the end of an iteration does not
    // repeat it.
    struct Reported {
        int depth = 0;
        int score = 0;
        MovePair best = NoMove;
        bool exact = false;
    } reported_;
};

}  // namespace tarvolen::strong
