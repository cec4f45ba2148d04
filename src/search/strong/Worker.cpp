#include "search/strong/Worker.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "eval/EvalNoise.h"
#include "eval/Evaluate.h"
#include "position/Attacks.h"
#include "position/Consistency.h"
#include "position/MakeMove.h"
#include "position/StaticExchange.h"
#include "search/RootMoves.h"
#include "search/Scores.h"
#include "search/strong/MovePicker.h"
#include "search/strong/Parameters.h"

namespace tarvolen::strong {

namespace {

template <Side S>
std::uint8_t& OwnInCheck(Position& pos, int ply) {
    return S == Side::Top ? pos.TopInCheck[ply] : pos.BottomInCheck[ply];
}
template <Side S>
std::uint8_t& OtherInCheck(Position& pos, int ply) {
    return S == Side::Top ? pos.BottomInCheck[ply] : pos.TopInCheck[ply];
}

// Scores are from the side to move's view inside the search; the table
// and the reports keep the top side's.
template <Side S>
constexpr int TopView(int score) {
    return S == Side::Top ? score : -score;
}

// The score of side S when it is mated at 'ply', from its own view: a mate
// found sooner scores higher.  The values are the classic search's, whose
// two sides' mates lie one apart: the top side mated at ply p scores
// p - 32001, the bottom side p - 32000.
template <Side S>
constexpr int MatedAt(int ply) {
    return S == Side::Top ? ply - (RootBound + 1) : ply - RootBound;
}

struct ReductionTable {
    std::array<std::array<std::uint8_t, ReductionTableSize>, ReductionTableSize> plies{};
    ReductionTable() {
        for (int d = 1; d < ReductionTableSize; ++d)
            for (int m = 1; m < ReductionTableSize; ++m)
                plies[d][m] = static_cast<std::uint8_t>(ReductionBase + std::log(d) * std::log(m) / ReductionDivisor);
    }
};
const ReductionTable LateMoveReductions;

int Reduction(int depth, int moveNumber) {
    return LateMoveReductions.plies[std::min(depth, ReductionTableSize - 1)][std::min(moveNumber, ReductionTableSize - 1)];
}

constexpr int SideIndex(Side s) { return s == Side::Top ? 0 : 1; }

// The table keeps a mate score relative to the position it belongs to: as
// many plies from it as the mate lies, wherever on a path it is found.
int ScoreToTable(int score, int ply) {
    if (score > MateScoreBound) return score + ply;
    if (score < -MateScoreBound) return score - ply;
    return score;
}
int ScoreFromTable(int stored, int ply) {
    if (stored > MateScoreBound) return stored - ply;
    if (stored < -MateScoreBound) return stored + ply;
    return stored;
}

// The static score of a node in check, which has none, as the table keeps it.
constexpr int NoStaticEval = -InfiniteScore;

// The network's scores are kept within this, far from the mate scores.
constexpr int NetworkScoreLimit = 20000;

// The strength limit's offset of a position, kept out of the way of the
// search without it.
[[gnu::noinline, gnu::cold]] int TopOffsetOf(const Position& pos, std::uint64_t seed, int noise) {
    return TopNoiseOffset(pos, seed, noise);
}

}  // namespace

Worker::Worker(TranspositionTable& table, EvalState& eval, const nnue::Network& network, const SearchOptions& options,
               WorkerHost& host)
    : table_(table), eval_(eval), network_(network), options_(options), host_(host),
      sums_(std::make_unique<nnue::AccumulatorStack>()) {}

void Worker::StartTurn(const Position& game, int staticRootScore) {
    pos_ = game;
    staticRootScore_ = staticRootScore;
    lastScore_ = staticRootScore;
    root_ = RootResult{};
    root_.score = staticRootScore;
    severalLines_ = false;
    lineCount_ = 1;
    linesKnown_ = 0;
    reported_ = Reported{};
    history_.StartTurn();
    ResetCounts();
    const int count = RootMoveCount();
    if (rootShift_ > 0 && count > 2)
        for (int k = 0; k < rootShift_ % (count - 1); ++k)
            for (int i = 1; i + 1 < count; ++i) SwapListMoves(pos_.Moves, 1, i, i + 1);
}

void Worker::ResetCounts() {
    nodes_.store(0, std::memory_order_relaxed);
    quiescenceNodes_.store(0, std::memory_order_relaxed);
    maxPly_.store(0, std::memory_order_relaxed);
}

LineMove Worker::BestMove() const {
    const int slot = root_.bestSlot;
    return LineMove{pos_.Moves.from(slot, 1), pos_.Moves.to(slot, 1), pos_.Moves.promotion(slot, 1)};
}

// ---------------------------------------------------------------------------
// Nodes

bool Worker::CountNode(int ply, bool quiescence) {
    // Only this worker writes its counts: a plain load and store, atomic
    // only so that others may read them.
    const std::uint64_t nodes = nodes_.load(std::memory_order_relaxed) + 1;
    nodes_.store(nodes, std::memory_order_relaxed);
    if (quiescence) quiescenceNodes_.store(quiescenceNodes_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (ply > maxPly_.load(std::memory_order_relaxed)) maxPly_.store(ply, std::memory_order_relaxed);
    if ((nodes & pollMask_) == 0 && host_.StopNow()) aborted_ = true;
    return aborted_;
}

template <Side S>
int Worker::StaticEval(int ply) {
    if (useNetwork_) return NetworkEval<S>(ply);
    pos_.CurrentPly = static_cast<std::uint8_t>(ply);
    eval_.LazyUpper = InfiniteScore;
    eval_.LazyLower = -InfiniteScore;
    return TopView<S>(Evaluate(pos_, eval_, options_));
}

template <Side S>
int Worker::LazyEval(int ply, int alpha, int beta) {
    if (useNetwork_) return NetworkEval<S>(ply);
    pos_.CurrentPly = static_cast<std::uint8_t>(ply);
    const int low = S == Side::Top ? alpha : -beta;
    const int high = S == Side::Top ? beta : -alpha;
    constexpr int limit = InfiniteScore;
    eval_.LazyLower = static_cast<std::int16_t>(std::clamp(low, -limit, limit));
    eval_.LazyUpper = static_cast<std::int16_t>(std::clamp(high, -limit, limit));
    return TopView<S>(Evaluate(pos_, eval_, options_));
}

// The network's score of the node at 'ply' from the view of S, the side to
// move, as StaticEval gives it; like the classic evaluation, never the draw
// score (a 0 is -1 from the top side's view).
template <Side S>
int Worker::NetworkEval(int ply) {
    // The top side is Black on a board that is not turned.
    const int colour = (S == Side::Top) == (pos_.Flipped == 0) ? nnue::Black : nnue::White;
    assert(sums_->MatchesBoard(network_, pos_, ply));
    const int score = std::clamp(sums_->Evaluate(network_, ply, colour), -NetworkScoreLimit, NetworkScoreLimit);
    // The strength limit's offset of the position, as the classic
    // evaluation adds it.
    if (options_.EvalNoise != 0) [[unlikely]]
        return TopView<S>(WithNoise(TopView<S>(score), TopOffsetOf(pos_, eval_.NoiseSeed, options_.EvalNoise)));
    return score != 0 ? score : TopView<S>(-1);
}

// After side S's move from 'from' to 'to', on the board as it stands: whether
// its own king, now on 'king', is attacked.  A side not in check exposes its
// king only along the line through a square the move emptied (the
// from-square, or the square of a pawn taken en passant), unless the king
// itself moved.
template <Side S>
bool Worker::LeavesKingAttacked(int king, int from, int to, bool inCheck) const {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    const Board& b = pos_.SearchBoard;
    if (inCheck || b[to] == T::King || !shortTests_) return AttackedBy<O>(b, king) != 0;
    if (SliderAttacksThrough<O>(b, king, from) != 0) return true;
    if (b[to] == T::Pawn && (to - from == T::CaptureFirst || to - from == T::CaptureSecond))
        return SliderAttacksThrough<O>(b, king, to - T::Forward) != 0;
    return false;
}

// After side S's move from 'from' to 'to', on the board as it stands: whether
// it attacks the enemy king on 'enemyKing'.
template <Side S>
bool Worker::GivesCheck(int enemyKing, int from, int to) const {
    const Board& b = pos_.SearchBoard;
    return (shortTests_ ? MoveGivesCheck<S>(b, enemyKing, from, to) : AttackedBy<S>(b, enemyKing)) != 0;
}

// Makes the move of 'slot' at 'ply'.  False (with the move taken back) when
// it leaves the mover's king attacked; otherwise the next ply's check flags
// are set and the move noted.
template <Side S>
bool Worker::ArriveAfterMove(int ply, int slot, bool inCheck) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    Position& pos = pos_;
    const int from = pos.Moves.from(slot, ply), to = pos.Moves.to(slot, ply);
    const PieceCode moving = pos.SearchBoard[from];
    const bool irreversible = moving == T::Pawn || pos.SearchBoard[to] != Empty;
    MakeMoveOf<S>(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
    if (LeavesKingAttacked<S>((pos.*T::KingSquare)[ply + 1], from, to, inCheck)) {
        UnmakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        return false;
    }
    const Board& b = pos.SearchBoard;
    OtherInCheck<S>(pos, ply + 1) = GivesCheck<S>((pos.*SideTraits<O>::KingSquare)[ply + 1], from, to) ? 1 : 0;
    OwnInCheck<S>(pos, ply + 1) = 0;
    keys_.NoteMove(ply + 1, irreversible);
    if (useNetwork_) sums_->NoteMove(pos, ply, from, to);
    played_[ply] = MovePair{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
    playedPiece_[ply] = b[to];
    return true;
}

template <Side S>
Worker::Trial Worker::TryOnBoard(int ply, int slot, int from, int to) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    Board& b = pos_.SearchBoard;
    const PieceCode mover = b[from], taken = b[to];
    assert(mover != T::King && !IsPromotionMove<S>(b, from, to) && !(IsPawnDiagonal<S>(b, from, to) && taken == Empty));
    b[to] = mover;
    b[from] = Empty;
    // The tests the move made for real takes; neither king has moved.
    Trial trial;
    trial.legal = !LeavesKingAttacked<S>((pos_.*T::KingSquare)[ply], from, to, false);
    trial.check = trial.legal && GivesCheck<S>((pos_.*SideTraits<O>::KingSquare)[ply], from, to);
    b[from] = mover;
    b[to] = taken;
#ifndef NDEBUG
    // The move made for real must say the same.
    const bool legal = ArriveAfterMove<S>(ply, slot, false);
    assert(legal == trial.legal);
    if (legal) {
        assert((OtherInCheck<S>(pos_, ply + 1) != 0) == trial.check);
        UnmakeMove(pos_, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
    }
#else
    (void)slot;
#endif
    return trial;
}

// Passes the move at 'ply': the board stays, the other side moves next.
template <Side S>
void Worker::ArriveAfterNullMove(int ply) {
    SavePosition(pos_, static_cast<std::uint8_t>(ply));
    CarryPlyState(pos_, ply);
    OtherInCheck<S>(pos_, ply + 1) = 0;
    OwnInCheck<S>(pos_, ply + 1) = 0;
    keys_.NoteMove(ply + 1, true);
    if (useNetwork_) sums_->NoteNullMove(ply);
    playedPiece_[ply] = Empty;
}

Continuation Worker::ContinuationAt(int ply) {
    Continuation c;
    if (ply > 1) {
        c.previousPiece = playedPiece_[ply - 1];
        c.previousTo = played_[ply - 1].to;
    }
    if (On(FollowUpHistory)) {
        if (ply - 1 >= 1) c.after1 = history_.FollowUpRow(playedPiece_[ply - 1], played_[ply - 1].to);
        if (ply - 2 >= 1) c.after2 = history_.FollowUpRow(playedPiece_[ply - 2], played_[ply - 2].to);
    }
    return c;
}

void Worker::CopyLine(int ply, const LineMove& move) {
    auto& line = line_[ply];
    line[ply] = move;
    const int end = lineLength_[ply + 1];
    for (int k = ply + 1; k < end; ++k) line[k] = line_[ply + 1][k];
    lineLength_[ply] = std::max(end, ply + 1);
}

void Worker::Store(int ply, MovePair move, int depth, Bound bound, int score, int staticEval) {
    TableEntry entry;
    entry.move = MovePair{TableSquare(move.from, pos_.Flipped), TableSquare(move.to, pos_.Flipped)};
    entry.score = ScoreToTable(score, ply);
    entry.staticEval = staticEval;
    entry.depth = depth;
    entry.bound = bound;
    table_.Store(keys_.Key(ply), entry);
}

// ---------------------------------------------------------------------------
// The search

template <Side S>
int Worker::Quiesce(int alpha, int beta, int ply, bool checks) {
    constexpr Side O = Opposite(S);
    Position& pos = pos_;
    lineLength_[ply] = ply;
    if (CountNode(ply, true)) return 0;
    const bool inCheck = OwnInCheck<S>(pos, ply) != 0;
    if (ply >= DeepestPly) return StaticEval<S>(ply);

    int best = -InfiniteScore;
    int standPat = 0;
    if (!inCheck) {
        standPat = LazyEval<S>(ply, alpha, beta);
        if (standPat >= beta) return standPat;
        best = standPat;
        alpha = std::max(alpha, standPat);
    }

    // In check every evasion is searched; at the first ply past the
    // horizon the quiet moves that give check as well; elsewhere the
    // captures and promotions alone.
    SavePosition(pos, static_cast<std::uint8_t>(ply));
    using Picker = MovePicker<S>;
    const typename Picker::Quiescence kind = inCheck ? Picker::Quiescence::AllMoves
                                             : checks ? Picker::Quiescence::ForcingMoves
                                                      : Picker::Quiescence::Captures;
    Picker picker(pos, ply, kind);
    if (picker.SideHasNoMove()) return inCheck ? MatedAt<S>(ply) : best;

    int legal = 0;
    const EvasionFilter<S> evasions = inCheck ? EvasionFilter<S>(pos.SearchBoard, (pos.*SideTraits<S>::KingSquare)[ply])
                                              : EvasionFilter<S>();
    for (int n = picker.Next(); n >= 0; n = picker.Next()) {
        const Board& b = pos.SearchBoard;
        const int from = pos.Moves.from(n, ply), to = pos.Moves.to(n, ply);
        if (inCheck && !evasions.MayEvade(b, from, to)) continue;
        const std::uint8_t promotion = pos.Moves.promotion(n, ply);
        const bool promotes = IsPromotionMove<S>(b, from, to);
        const bool capture = b[to] != Empty || IsPawnDiagonal<S>(b, from, to);
        bool losing = false;
        if (!inCheck) {
            if (promotes && IsUnderPromotion<S>(promotion)) continue;
            if (capture && !promotes) {
                const int victim = b[to] != Empty ? ExchangeValue(b[to]) : ExchangeValue(TopPawn);
                // Delta pruning: even winning the man cleanly would not reach alpha.
                if (standPat + victim + DeltaMargin <= alpha) continue;
                losing = On(Exchange) && ExchangeValue(b[from]) > victim && StaticExchange(b, from, to) < 0;
                // Captures that lose material by exchange are looked at
                // only when they give check, and only where checks are.
                if (losing && !checks) continue;
            }
        }
        // A move searched here only for the check it may give is first tried
        // on the board: most give none and need not be made.
        const bool onlyForCheck = !inCheck && (losing || (!capture && !promotes));
        if (onlyForCheck && b[from] != SideTraits<S>::King && !(capture && b[to] == Empty)) {
            const Trial trial = TryOnBoard<S>(ply, n, from, to);
            if (!trial.legal || !trial.check) continue;
        }
        if (!ArriveAfterMove<S>(ply, n, inCheck)) continue;
        ++legal;
        if (onlyForCheck && OtherInCheck<S>(pos, ply + 1) == 0) {
            UnmakeMove(pos, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(ply));
            continue;
        }
        const int score = -Quiesce<O>(-beta, -alpha, ply + 1, false);
        UnmakeMove(pos, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(ply));
        if (aborted_) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                alpha = score;
                CopyLine(ply, LineMove{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), promotion});
                if (score >= beta) break;
            }
        }
    }
    if (inCheck && legal == 0) return MatedAt<S>(ply);
    return best;
}

template <Side S>
int Worker::Search(int alpha, int beta, int depth, int ply, bool pvNode, bool allowNull) {
    constexpr Side O = Opposite(S);
    Position& pos = pos_;
    if (depth <= 0) return Quiesce<S>(alpha, beta, ply, On(QuiescenceChecks));
    assert(alpha < beta && ply >= 2 && ply < PlyCount);
    TARVOLEN_ASSERT_POSITION(pos, ply);
    lineLength_[ply] = ply;
    if (CountNode(ply, false)) return 0;
    if (ply >= DeepestPly) return StaticEval<S>(ply);

    keys_.Arrive<S>(pos, ply, playedPiece_[ply - 1] == Empty ? NoMove : played_[ply - 1]);
    if (keys_.IsDraw<S>(pos, ply)) return 0;

    // Mate-distance pruning: no line from here beats a mate already found
    // closer to the root.
    if (On(MateDistance)) {
        alpha = std::max(alpha, MatedAt<S>(ply));
        beta = std::min(beta, -MatedAt<O>(ply + 1));
        if (alpha >= beta) return alpha;
    }

    TableEntry entry;
    const bool found = table_.Probe(keys_.Key(ply), entry);
    const MovePair tableMove =
        found ? MovePair{TableSquare(entry.move.from, pos.Flipped), TableSquare(entry.move.to, pos.Flipped)} : NoMove;
    // (A draw by repetition depends on the path, so a stored 0 cuts nothing.)
    if (!pvNode && On(TableCuts) && found && entry.depth >= depth && entry.score != 0 && entry.bound != Bound::None) {
        const int v = ScoreFromTable(entry.score, ply);
        const bool settles = entry.bound == Bound::Exact || (entry.bound == Bound::Lower && v >= beta) ||
                             (entry.bound == Bound::Upper && v <= alpha);
        if (settles) return v;
    }

    const bool inCheck = OwnInCheck<S>(pos, ply) != 0;
    const bool selective = options_.SelectiveSearch;
    const int staticEval = inCheck                                  ? -InfiniteScore
                           : found && entry.staticEval != NoStaticEval ? entry.staticEval
                                                                      : StaticEval<S>(ply);
    staticEval_[ply] = staticEval;
    // The side to move stands better than two plies ago: its threats are
    // real, so prune less.
    const bool improving = On(Improving) && !inCheck && ply >= 3 && staticEval > staticEval_[ply - 2];
    const bool mateBounds = std::abs(beta) >= MateScoreBound || std::abs(alpha) >= MateScoreBound;

    if (!pvNode && !inCheck && selective && !mateBounds) {
        // Reverse futility: so far above beta that a quiet move will not
        // bring the score back down.
        if (On(LeafPruning) && depth <= ReverseFutilityDepth &&
            staticEval - ReverseFutilityMargin * (depth - (improving ? 1 : 0)) >= beta)
            return staticEval;

        // Null move: even passing keeps the score above beta.
        if (allowNull && On(NullMove) && depth >= NullMoveMinDepth && staticEval >= beta &&
            PieceMaterialAbove<S>(pos, 0)) {
            const int reduction = NullMoveBaseReduction + depth / NullMoveDepthDivisor +
                                  std::min(NullMoveMarginPlies, (staticEval - beta) / NullMoveMarginStep);
            ArriveAfterNullMove<S>(ply);
            int v = -Search<O>(-beta, -beta + 1, depth - 1 - reduction, ply + 1, false, false);
            if (aborted_) return 0;
            if (v >= beta) {
                if (v >= MateScoreBound) v = beta;
                // Near the end of the game, and deep in the tree, a search
                // of the real moves confirms the cut (zugzwang).
                if (depth < NullMoveVerifyDepth && PieceMaterialAbove<S>(pos, NullMoveVerifyUnits)) return v;
                const int w = Search<S>(beta - 1, beta, depth - 1 - reduction, ply, false, false);
                if (aborted_) return 0;
                if (w >= beta) return v;
            }
        }
    }

    // Without a move from the table this node was never searched well:
    // search it a ply shallower, which costs little and fills the table.
    if (On(IterativeReduction) && depth >= IterativeReductionDepth && !found) depth -= 1;

    SavePosition(pos, static_cast<std::uint8_t>(ply));
    OrderingInputs ordering;
    ordering.tableMove = tableMove;
    ordering.useExchange = On(Exchange);
    ordering.useHistory = On(MoveHistory);
    ordering.history = &history_;
    ordering.continuation = ContinuationAt(ply);
    MovePicker<S> picker(pos, ply, ordering);
    if (picker.SideHasNoMove()) return inCheck ? MatedAt<S>(ply) : 0;

    const int alphaAtStart = alpha;
    int best = -InfiniteScore;
    MovePair bestMove = NoMove;
    int legal = 0;
    // The quiet moves tried before the one that refutes, packed as
    // from x 256 + to (left uninitialised: only the first quietCount count).
    std::array<std::uint16_t, 64> quietsTried;
    int quietCount = 0;
    auto noteTried = [&](int from, int to) {
        if (quietCount < static_cast<int>(quietsTried.size()))
            quietsTried[quietCount++] = static_cast<std::uint16_t>(from * 256 + to);
    };
    const bool pruneHere = selective && !pvNode && !inCheck && On(LeafPruning);

    const EvasionFilter<S> evasions = inCheck ? EvasionFilter<S>(pos.SearchBoard, (pos.*SideTraits<S>::KingSquare)[ply])
                                              : EvasionFilter<S>();
    for (int n = picker.Next(); n >= 0; n = picker.Next()) {
        const Board& b = pos.SearchBoard;
        const int from = pos.Moves.from(n, ply), to = pos.Moves.to(n, ply);
        if (inCheck && !evasions.MayEvade(b, from, to)) continue;
        const MovePair move{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
        const bool capture = b[to] != Empty || IsPawnDiagonal<S>(b, from, to);
        const bool quiet = !capture && !IsPromotionMove<S>(b, from, to);
        const int orderScore = picker.Score();
        const std::uint8_t promotion = pos.Moves.promotion(n, ply);

        // A move the pruning below passes over unless it gives check is first
        // tried on the board, and made only when it does.
        if (pruneHere && legal >= 1 && best > -MateScoreBound && b[from] != SideTraits<S>::King &&
            !IsPromotionMove<S>(b, from, to) && !(capture && b[to] == Empty)) {
            const int count = legal + 1;
            const bool late = quiet ? depth <= LateMoveDepth &&
                                          count > LateMoveCount[depth] + (improving ? LateMoveCount[depth] / 2 : 0)
                                    : depth <= LateMoveDepth && MovePicker<S>::LosingOrUnderPromotion(orderScore);
            const bool futile =
                quiet && depth <= FutilityDepth && staticEval + FutilityBase + FutilityPerPly * depth <= alpha;
            if (late || futile) {
                const Trial trial = TryOnBoard<S>(ply, n, from, to);
                if (!trial.legal) continue;
                if (!trial.check) {
                    legal = count;
                    if (quiet) noteTried(from, to);
                    continue;
                }
            }
        }

        if (!ArriveAfterMove<S>(ply, n, inCheck)) continue;
        ++legal;
        const bool givesCheck = OtherInCheck<S>(pos, ply + 1) != 0;

        // Near the leaves, moves that promise nothing are passed over once
        // one move has been searched.
        if (pruneHere && legal > 1 && !givesCheck && best > -MateScoreBound) {
            bool skip = false;
            if (quiet) {
                if (depth <= LateMoveDepth &&
                    legal > LateMoveCount[depth] + (improving ? LateMoveCount[depth] / 2 : 0))
                    skip = true;
                if (depth <= FutilityDepth && staticEval + FutilityBase + FutilityPerPly * depth <= alpha) skip = true;
            } else if (depth <= LateMoveDepth && MovePicker<S>::LosingOrUnderPromotion(orderScore)) {
                skip = true;
            }
            if (skip) {
                UnmakeMove(pos, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(ply));
                if (quiet) noteTried(from, to);
                continue;
            }
        }

        const int extension = givesCheck && On(CheckExtension) ? 1 : 0;
        const int newDepth = depth - 1 + extension;
        int score = 0;
        if (legal == 1) {
            score = -Search<O>(-beta, -alpha, newDepth, ply + 1, pvNode, true);
        } else {
            int reduction = 0;
            if (selective && On(Reductions) && depth >= ReductionMinDepth && quiet && !inCheck && !givesCheck) {
                reduction = Reduction(depth, legal);
                if (pvNode) reduction -= 1;
                if (MovePicker<S>::KillerOrBetter(orderScore))
                    reduction -= 1;
                else
                    reduction -= orderScore / HistoryReductionDivisor;
                reduction = std::clamp(reduction, 0, newDepth - 1);
            }
            score = -Search<O>(-alpha - 1, -alpha, newDepth - reduction, ply + 1, false, true);
            if (!aborted_ && reduction > 0 && score > alpha)
                score = -Search<O>(-alpha - 1, -alpha, newDepth, ply + 1, false, true);
            if (!aborted_ && pvNode && score > alpha && score < beta)
                score = -Search<O>(-beta, -alpha, newDepth, ply + 1, true, true);
        }
        UnmakeMove(pos, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(ply));
        if (aborted_) return 0;

        if (score > best) {
            best = score;
            bestMove = move;
            if (score > alpha) {
                alpha = score;
                if (pvNode) CopyLine(ply, LineMove{move.from, move.to, promotion});
                if (score >= beta) {
                    if (quiet)
                        history_.RewardQuiet(SideIndex(S), ply, depth, move, ordering.continuation, pos.SearchBoard,
                                             quietsTried.data(), quietCount);
                    break;
                }
            }
        }
        if (quiet) noteTried(from, to);
    }

    if (legal == 0) return inCheck ? MatedAt<S>(ply) : 0;
    const Bound bound = best >= beta ? Bound::Lower : (best > alphaAtStart ? Bound::Exact : Bound::Upper);
    Store(ply, bestMove, depth, bound, best, inCheck ? NoStaticEval : staticEval);
    return best;
}

// ---------------------------------------------------------------------------
// The root

void Worker::Report() {
    const LineMove best = BestMove();
    const bool exact = root_.score > root_.windowLow && root_.score < root_.windowHigh;
    reported_ = Reported{root_.depth, root_.score, MovePair{best.from, best.to}, exact};
    host_.RootChanged();
}

// The game position on the search board as the root: castling and
// en-passant state of plies 1 and 2, the board saved for plies 0..2, the
// king squares carried from ply 0.
void Worker::SetUpRoot() {
    Position& pos = pos_;
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.CastleRights[2] = pos.CastleRights[0];
    pos.EpFile[2] = NoEnPassant;
    for (int p = 0; p <= 2; ++p) SavePosition(pos, static_cast<std::uint8_t>(p));
    pos.TopKingSquare[1] = pos.TopKingSquare[0];
    pos.BottomKingSquare[1] = pos.BottomKingSquare[0];
    pos.TopKingSquare[2] = pos.TopKingSquare[1];
    pos.BottomKingSquare[2] = pos.BottomKingSquare[1];
}

int Worker::SearchRoot(int alpha, int beta, int depth, int first, RootResult& result) {
    Position& pos = pos_;
    const int last = pos.LastMoveIndex[1];
    const bool inCheck = pos.TopInCheck[1] != 0;
    int best = -InfiniteScore;
    lineLength_[1] = 1;
    SavePosition(pos, 1);
    for (int i = first; i <= last; ++i) {
        rootMovesLeft_ = last + 1 - i;
        const int from = pos.Moves.from(i, 1), to = pos.Moves.to(i, 1);
        const std::uint8_t promotion = pos.Moves.promotion(i, 1);
        int score = 0;
        if (pos.SearchBoard[to] == BottomKing) {
            // Only a position set up with the side not to move in check
            // offers this: taking the king ends the game.
            score = -MatedAt<Side::Bottom>(2);
            lineLength_[2] = 2;
        } else {
            if (!ArriveAfterMove<Side::Top>(1, i, inCheck)) continue;
            const int newDepth = depth - 1 + (pos.BottomInCheck[2] != 0 && On(CheckExtension) ? 1 : 0);
            if (i == first) {
                score = -Search<Side::Bottom>(-beta, -alpha, newDepth, 2, true, true);
            } else {
                score = -Search<Side::Bottom>(-alpha - 1, -alpha, newDepth, 2, false, true);
                if (!aborted_ && score > alpha && score < beta)
                    score = -Search<Side::Bottom>(-beta, -alpha, newDepth, 2, true, true);
            }
            UnmakeMove(pos, static_cast<std::uint8_t>(i), 1);
            if (aborted_) return best;
        }
        if (score > best) {
            best = score;
            if (score > alpha) {
                result.bestSlot = i;
                result.score = score;
                CopyLine(1, LineMove{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), promotion});
                result.line = line_[1];
                result.lineLength = lineLength_[1];
                // A change of mind within a deep iteration is news (of the
                // first line only).
                if (first == 0 && i > 0 && depth >= ReportMinDepth && score < beta) Report();
                alpha = score;
                if (score >= beta) break;
            }
        }
    }
    // The next pass searches them all again.
    rootMovesLeft_ = last + 1;
    return best;
}

bool Worker::SearchLine(int depth, int first, int guess, RootResult& result) {
    Position& pos = pos_;
    // Only the first line's failures are reported as they happen.
    const bool reports = first == 0 && depth >= ReportMinDepth;
    int delta = AspirationDelta;
    int alpha = -RootBound, beta = RootBound;
    if (On(Aspiration) && depth >= AspirationMinDepth && std::abs(guess) < MateScoreBound) {
        alpha = std::max(guess - delta, -static_cast<int>(RootBound));
        beta = std::min(guess + delta, static_cast<int>(RootBound));
    }
    for (;;) {
        result.windowLow = alpha;
        result.windowHigh = beta;
        const int score = SearchRoot(alpha, beta, depth, first, result);
        if (aborted_) return false;
        if (score <= alpha && alpha > -RootBound) {
            // Failed low: the best move is in doubt.
            result.score = score;
            result.failure = WindowFailure::Low;
            if (reports) Report();
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -static_cast<int>(RootBound));
            delta += delta;
            continue;
        }
        if (score >= beta && beta < RootBound) {
            result.failure = WindowFailure::High;
            if (reports) Report();
            BringToFront(pos.Moves, 1, result.bestSlot, first);
            result.bestSlot = first;
            beta = std::min(score + delta, static_cast<int>(RootBound));
            delta += delta;
            continue;
        }
        result.score = score;
        break;
    }
    result.failure = WindowFailure::None;
    result.windowLow = result.score - 1;
    result.windowHigh = result.score + 1;
    return true;
}

bool Worker::RunLines(int depth) {
    Position& pos = pos_;
    const int count = lineCount_;
    if (static_cast<int>(lines_.size()) < count) lines_.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // The first line is the root result itself; the others start with
        // the first move they search, in case no move beats the window.
        RootResult other;
        RootResult& result = k == 0 ? root_ : other;
        if (k > 0) {
            other.depth = depth;
            other.bestSlot = k;
            other.line[1] = LineMove{pos.Moves.from(k, 1), pos.Moves.to(k, 1), pos.Moves.promotion(k, 1)};
            other.lineLength = 2;
        }
        const int guess = k > 0 && k < linesKnown_ ? lines_[static_cast<std::size_t>(k)].score : lastScore_;
        if (!SearchLine(depth, k, guess, result)) return false;
        BringToFront(pos.Moves, 1, result.bestSlot, k);
        result.bestSlot = k;
        lines_[static_cast<std::size_t>(k)] = result;
    }
    // Best first: a later line may score above an earlier one (the search
    // is not exact), and then goes before it.  Equal scores keep their
    // order; the root list follows the lines.
    for (int k = 1; k < count; ++k)
        for (int j = k; j > 0 && lines_[static_cast<std::size_t>(j - 1)].score < lines_[static_cast<std::size_t>(j)].score;
             --j) {
            std::swap(lines_[static_cast<std::size_t>(j - 1)], lines_[static_cast<std::size_t>(j)]);
            SwapListMoves(pos.Moves, 1, j - 1, j);
        }
    for (int k = 0; k < count; ++k) lines_[static_cast<std::size_t>(k)].bestSlot = k;
    root_ = lines_[0];
    lastScore_ = root_.score;
    linesKnown_ = count;
    host_.LinesComplete(count);
    return true;
}

bool Worker::RunIteration(int depth, int lines) {
    Position& pos = pos_;
    aborted_ = false;
    pollMask_ = finePolling_                                ? NodeLimitPollMask
                : options_.SpeedLimitMode != SpeedLimitOff ? LimitedSpeedPollMask
                                                           : PollMask;
    SetUpRoot();
    shortTests_ = pos.BottomInCheck[1] == 0;
    keys_.SetRoot(pos);
    useNetwork_ = options_.StrongEvaluation == StrongEval::Network;
    if (useNetwork_) sums_->SetRoot(network_, pos, 1);
    staticEval_[1] = pos.TopInCheck[1] != 0 ? -InfiniteScore : useNetwork_ ? StaticEval<Side::Top>(1) : staticRootScore_;
    playedPiece_[0] = Empty;
    root_.depth = depth;
    // Asked for several lines, the search reports them as such even where
    // the root has fewer moves, or one.
    severalLines_ = lines > 1;
    lineCount_ = std::clamp(lines, 1, std::max(1, RootMoveCount()));
    if (severalLines_) return RunLines(depth);

    if (!SearchLine(depth, 0, lastScore_, root_)) return false;
    lastScore_ = root_.score;
    const LineMove best = BestMove();
    if (!(reported_.depth == depth && reported_.score == root_.score && reported_.best == MovePair{best.from, best.to} &&
          reported_.exact))
        Report();
    BringToFront(pos.Moves, 1, root_.bestSlot);
    root_.bestSlot = 0;
    return true;
}

}  // namespace tarvolen::strong
