// The strong search: a recursive alpha-beta search in the manner of today's
// engines, beside the classic sliced search.  It plays on the same board,
// with the same move generator, evaluation and transposition table, and
// reports through the same observer; what it learns about moves (history,
// killers, counter moves) is its own.
//
// One call searches one iteration from the root list at ply 1:
//   - principal variation search with aspiration windows at the root;
//   - the transposition table cuts at nodes off the principal variation;
//   - null move with a reduction that grows with depth, verified where
//     zugzwang threatens (little material) and at great depth;
//   - reverse futility, futility and late-move pruning near the leaves;
//   - late move reductions by move number, history and node type;
//   - check extensions and mate-distance pruning;
//   - ordering: the table's move, winning captures (static exchange),
//     killers, the counter move, then quiet moves by history; losing
//     captures last;
//   - a quiescence search of captures that do not lose material by static
//     exchange, with delta pruning, of every evasion when in check, and at
//     its first ply of the moves that give check.
// The search asks its StopPoll every few hundred nodes and unwinds at once
// when told to stop.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "eval/EvalState.h"
#include "hash/HashTable.h"
#include "position/Keys.h"
#include "position/Position.h"
#include "position/Side.h"
#include "search/Search.h"
#include "search/SearchOptions.h"
#include "search/SearchState.h"

namespace tarvolen {

// Asked by the strong search while it runs: true when it must stop now.
class StopPoll {
public:
    virtual ~StopPoll() = default;
    virtual bool StopNow() = 0;
};

// The deepest ply the strong search enters; beyond it a node is scored
// statically (the plies above are the generators' and the output's
// scratch space).
inline constexpr int StrongDeepestPly = DeepestPly;

class StrongSearch {
public:
    StrongSearch(Position& pos, SearchState& s, HashTable& hash, EvalState& eval, const SearchOptions& options,
                 RootObserver& observer, StopPoll& poll);
    StrongSearch(const StrongSearch&) = delete;
    StrongSearch& operator=(const StrongSearch&) = delete;

    // Forgets history, killers and counter moves (a new game, a takeback).
    void Forget();
    // The start of a turn, after the driver has prepared the root list.
    void StartTurn();

    // Searches iteration s.IterationDepth from the root list (ply 1) and
    // leaves its result in s: Score, BestRootIndex (the best move is moved
    // to the front of the list at the end), the window of the last report.
    // True when the iteration is complete; false when the poll stopped it,
    // with the best move found so far kept.
    bool RunIteration();

    // The expected line after the best root move, as last reported.
    // (The root line holds plies 1 up to rootLineLength_ - 1; ply 1 is the
    // best root move itself.)
    int LineLength() const { return rootLineLength_ > 2 ? rootLineLength_ - 2 : 0; }
    const LineMove& LineAt(int k) const { return rootLine_[static_cast<std::size_t>(k + 2)]; }

private:
    template <Side S>
    int Search(int alpha, int beta, int depth, int ply, bool pvNode, bool allowNull);
    template <Side S>
    int Quiesce(int alpha, int beta, int ply, bool checks);
    int SearchRoot(int alpha, int beta, int depth);

    bool On(std::uint16_t feature) const { return (options_.StrongFeaturesOff & feature) == 0; }
    // One more node: counted, and the poll asked now and then.  True when
    // the search is to stop.
    bool CountNode(int ply, bool quiescence);
    template <Side S>
    int StaticEval(int ply);
    template <Side S>
    int LazyEval(int ply, int alpha, int beta);
    template <Side S>
    void ComputeKey(int ply);
    template <Side S>
    bool IsDraw(int ply) const;
    template <Side S>
    bool LeavesKingAttacked(int ply, int from, int to, bool inCheck) const;
    template <Side S>
    bool ArriveAfterMove(int ply, int slot, bool inCheck);
    template <Side S>
    void ScoreMoves(int ply, int last, MovePair tableMove);
    template <Side S>
    void ScoreCaptures(int ply, int last);
    template <Side S>
    int KeepForcingMoves(int ply, int last);
    // Brings the best-scored move of slots n..last to slot n.
    void PickNext(int ply, int n, int last);
    template <Side S>
    void RewardQuiet(int ply, int depth, MovePair move, const std::uint16_t* tried, int triedCount);
    void CopyLine(int ply, const LineMove& move);
    void BringRootMoveToFront(int slot);
    void Report();

    template <Side S>
    void Store(int ply, MovePair move, int depth, int type, int score);

    Position& pos_;
    SearchState& s_;
    HashTable& hash_;
    EvalState& eval_;
    const SearchOptions& options_;
    RootObserver& observer_;
    StopPoll& poll_;

    bool aborted_ = false;
    bool shortTests_ = true;  // the root lets the check tests after a move build on it
    std::uint64_t pollMask_ = 1023;
    int lastScore_ = 0;       // the last complete iteration's score

    // Per ply: the position's key, the plies since the last capture or
    // pawn move, the move that led to the next ply.
    PlyArray<KeySums> sums_{};
    PlyArray<std::uint32_t> key_{};
    PlyArray<std::uint16_t> lock_{};
    PlyArray<std::uint8_t> check_{};
    PlyArray<int> reversible_{};
    PlyArray<int> staticEval_{};  // -InfiniteScore where the side to move was in check
    PlyArray<MovePair> played_{};
    PlyArray<PieceCode> playedPiece_{};  // Empty after a null move
    std::array<std::array<MovePair, 2>, PlyCount> killers_{};
    std::array<std::array<int, MoveSlots>, PlyCount> moveScore_{};

    // Quiet moves' history by side, from- and to-square; the move that
    // last refuted a move, by the refuted move's piece and to-square.
    std::array<std::array<std::array<int, 100>, 100>, 2> history_{};
    std::array<std::array<MovePair, 100>, Border + 1> counter_{};
    // The history of a quiet move (its man and to-square) after the move
    // one ply and two plies before it: PieceSquares x PieceSquares entries.
    std::vector<std::int16_t> followUp_;
    // The row of followUp_ for the move that led to 'ply' (nullptr after a
    // null move or before the root).
    std::int16_t* FollowUpRow(int ply);

    // The principal variation of each ply, and the root's as last found.
    std::array<std::array<LineMove, PlyCount>, PlyCount> line_{};
    PlyArray<int> lineLength_{};
    std::array<LineMove, PlyCount> rootLine_{};
    int rootLineLength_ = 0;

    // What the last report said, so that the end of an iteration does not
    // repeat it.
    struct Reported {
        std::uint8_t depth = 0;
        int score = 0;
        MovePair best = NoMove;
        bool exact = false;
    } reported_;
};

}  // namespace tarvolen
