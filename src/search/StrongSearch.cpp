#include "search/StrongSearch.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "eval/Evaluate.h"
#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/MoveScan.h"
#include "position/StaticExchange.h"
#include "search/SearchSide.h"

namespace tarvolen {

namespace {

using detail::OtherInCheck;
using detail::OwnInCheck;
using detail::PieceMaterialAbove;
using detail::SearchSide;

constexpr int SideIndex(Side s) { return s == Side::Top ? 0 : 1; }

// A man and its square as one index: 12 kinds of men (both sides) x 64
// squares.
constexpr int PieceSquares = 12 * 64;
constexpr int PieceSquare(PieceCode code, int square) {
    return (code <= TopKing ? code - TopPawn : code - BottomPawn + 6) * 64 + RowOf(static_cast<Square>(square)) * 8 +
           ColumnOf(static_cast<Square>(square));
}

// Scores are from the side to move's view inside the search; the table
// and the reports keep the top side's.
template <Side S>
constexpr int TopView(int score) {
    return S == Side::Top ? score : -score;
}

// The score of a side that is mated at 'ply', from its own view: the
// classic search's value (a mate found sooner scores higher).
template <Side S>
constexpr int MatedAt(int ply) {
    return TopView<S>(SearchSide<S>::MatedScore(ply));
}

// Move ordering bands; quiet moves score their history, which stays far
// inside the band between killers and losing captures.
constexpr int TableMoveScore = 1 << 30;
constexpr int GoodCaptureScore = 1 << 28;
constexpr int KillerScore = 1 << 27;
constexpr int LosingCaptureScore = -(1 << 28);
constexpr int UnderPromotionScore = -(1 << 29);
constexpr int HistoryLimit = 16384;

// Margins, in centipawns, of the pruning near the leaves.
constexpr int ReverseFutilityMargin = 85;  // per ply of depth
constexpr int ReverseFutilityDepth = 6;
constexpr int FutilityBase = 60;
constexpr int FutilityPerPly = 80;
constexpr int FutilityDepth = 4;
constexpr int LateMoveDepth = 3;
constexpr std::array<int, LateMoveDepth + 1> LateMoveCount{0, 5, 8, 13};
constexpr int DeltaMargin = 200;
// Null move: the side must keep more than this in pieces (knights and
// bishops 3, rooks 5, queens 9) to try it without verification.
constexpr int NullMoveVerifyUnits = 8;
constexpr int NullMoveVerifyDepth = 10;

// Late move reductions by depth and move number: 0.75 + ln d x ln m / 2.25.
constexpr int ReductionSize = 64;
struct ReductionTable {
    std::array<std::array<std::uint8_t, ReductionSize>, ReductionSize> plies{};
    ReductionTable() {
        for (int d = 1; d < ReductionSize; ++d)
            for (int m = 1; m < ReductionSize; ++m)
                plies[d][m] = static_cast<std::uint8_t>(0.75 + std::log(d) * std::log(m) / 2.25);
    }
};
const ReductionTable Reductions;

int Reduction(int depth, int moveNumber) {
    return Reductions.plies[std::min(depth, ReductionSize - 1)][std::min(moveNumber, ReductionSize - 1)];
}

template <Side S>
bool IsPromotionMove(const Board& b, int from, int to) {
    return b[from] == SideTraits<S>::Pawn && SideTraits<S>::OnPromotionRow(to);
}

// A pawn's diagonal step: a capture, en passant when the square is empty.
template <Side S>
bool IsPawnDiagonal(const Board& b, int from, int to) {
    using T = SideTraits<S>;
    return b[from] == T::Pawn && (to - from == T::CaptureFirst || to - from == T::CaptureSecond);
}

// Whether side S's quiet move from 'from' to 'to' can give check to the
// king on 'king': the man on its new square lines up with the king, or
// the from-square does (a discovered check), or it castles.  A cheap
// filter that lets a few moves through that do not check; the move itself
// tells for sure.
template <Side S>
bool MayGiveCheck(const Board& b, int from, int to, int king) {
    using T = SideTraits<S>;
    if (LineStep(king - from) != 0) return true;
    const int step = LineStep(king - to);
    switch (b[from] - T::Pawn) {
        case 0:
            return to + T::CaptureFirst == king || to + T::CaptureSecond == king;
        case 1:
            return IsKnightJump(king - to);
        case 2:
            return step != 0 && IsDiagonalStep(step);
        case 3:
            return step != 0 && !IsDiagonalStep(step);
        case 4:
            return step != 0;
        default:
            return to - from == 2 || from - to == 2;
    }
}

template <Side S>
bool IsUnderPromotion(std::uint8_t promotion) {
    using T = SideTraits<S>;
    return promotion == T::Knight || promotion == T::Bishop || promotion == T::Rook;
}

}  // namespace

StrongSearch::StrongSearch(Position& pos, SearchState& s, HashTable& hash, EvalState& eval,
                           const SearchOptions& options, RootObserver& observer, StopPoll& poll)
    : pos_(pos), s_(s), hash_(hash), eval_(eval), options_(options), observer_(observer), poll_(poll),
      followUp_(static_cast<std::size_t>(PieceSquares) * PieceSquares, 0) {}

std::int16_t* StrongSearch::FollowUpRow(int ply) {
    if (ply < 1 || playedPiece_[ply] == Empty) return nullptr;
    return followUp_.data() + static_cast<std::size_t>(PieceSquare(playedPiece_[ply], played_[ply].to)) * PieceSquares;
}

void StrongSearch::Forget() {
    std::fill(followUp_.begin(), followUp_.end(), 0);
    for (auto& side : history_)
        for (auto& row : side) row.fill(0);
    for (auto& row : counter_) row.fill(NoMove);
    for (auto& pair : killers_) pair.fill(NoMove);
}

void StrongSearch::StartTurn() {
    lastScore_ = s_.Score;
    rootLineLength_ = 0;
    reported_ = Reported{};
    // The killers of the last turn stand two plies off now.
    for (int p = 1; p + 2 < PlyCount; ++p) killers_[p] = killers_[p + 2];
    // Old history counts for less.
    for (auto& side : history_)
        for (auto& row : side)
            for (int& h : row) h /= 2;
    for (std::int16_t& h : followUp_) h = static_cast<std::int16_t>(h / 2);
}

// ---------------------------------------------------------------------------
// Nodes

bool StrongSearch::CountNode(int ply, bool quiescence) {
    s_.NodeCount += 1;
    if (quiescence) s_.QuiescenceCount += 1;
    if (ply > s_.MaxPlyReached) s_.MaxPlyReached = static_cast<std::uint8_t>(ply);
    if ((s_.NodeCount & pollMask_) == 0 && poll_.StopNow()) aborted_ = true;
    return aborted_;
}

template <Side S>
int StrongSearch::StaticEval(int ply) {
    pos_.CurrentPly = static_cast<std::uint8_t>(ply);
    eval_.LazyUpper = InfiniteScore;
    eval_.LazyLower = -InfiniteScore;
    return TopView<S>(Evaluate(pos_, eval_, options_));
}

template <Side S>
int StrongSearch::LazyEval(int ply, int alpha, int beta) {
    pos_.CurrentPly = static_cast<std::uint8_t>(ply);
    const int low = S == Side::Top ? alpha : -beta;
    const int high = S == Side::Top ? beta : -alpha;
    eval_.LazyLower = static_cast<std::int16_t>(std::clamp(low, -static_cast<int>(InfiniteScore), static_cast<int>(InfiniteScore)));
    eval_.LazyUpper = static_cast<std::int16_t>(std::clamp(high, -static_cast<int>(InfiniteScore), static_cast<int>(InfiniteScore)));
    return TopView<S>(Evaluate(pos_, eval_, options_));
}

template <Side S>
void StrongSearch::ComputeKey(int ply) {
    const Position& pos = pos_;
    sums_[ply] = UpdatedKeySums(sums_[ply - 1], pos.SquareBackup.data() + Position::BackupIndex(0, ply - 1),
                                pos.SearchBoard, pos.Flipped);
    const HashKey key = KeyFromSums(sums_[ply], hash_.HashEntries, S == Side::Top ? 1 : 0, pos.CastleRights[ply],
                                    pos.EpFile[ply], pos.Flipped);
    key_[ply] = key.key;
    lock_[ply] = key.lock;
    check_[ply] = key.check;
}

// A draw by the fifty-move rule, or a repetition: of a position on the
// path since the root, or of one the game reached twice before the root.
template <Side S>
bool StrongSearch::IsDraw(int ply) const {
    const int reversible = reversible_[ply];
    if (reversible >= 100) return true;
    const std::uint32_t key = key_[ply];
    const std::uint16_t lock = lock_[ply];
    for (int q = ply - 4; q >= 1 && ply - q <= reversible; q -= 2)
        if (key_[q] == key && lock_[q] == lock) return true;
    // Earlier positions of the game can come back only while nothing
    // irreversible has happened on the path.
    if (reversible < ply - 1 + pos_.HalfmoveClock) return false;
    int seen = 0;
    // The game's positions with the same side to move: the root's side
    // moved at every second entry before the newest, which is the root.
    for (int k = pos_.HalfmoveClock - (S == Side::Top ? 2 : 1); k >= 0; k -= 2)
        if (pos_.PositionHistory[k].key == key && pos_.PositionHistory[k].lock == lock) ++seen;
    return seen >= 2;
}

// After side S's move from 'from' to 'to' at 'ply': whether its own king is
// attacked.  A side not in check exposes its king only along the line
// through a square the move emptied (the from-square, or the square of a
// pawn taken en passant), unless the king itself moved.
template <Side S>
bool StrongSearch::LeavesKingAttacked(int ply, int from, int to, bool inCheck) const {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    const Board& b = pos_.SearchBoard;
    const int king = (pos_.*T::KingSquare)[ply + 1];
    if (inCheck || b[to] == T::King || !shortTests_) return AttackedBy<O>(b, king) != 0;
    if (SliderAttacksThrough<O>(b, king, from) != 0) return true;
    if (b[to] == T::Pawn && (to - from == T::CaptureFirst || to - from == T::CaptureSecond))
        return SliderAttacksThrough<O>(b, king, to - T::Forward) != 0;
    return false;
}

// Makes the move of 'slot' at 'ply'.  False (with the move taken back) when
// it leaves the mover's king attacked; otherwise the next ply's check flags
// are set and the move noted.
template <Side S>
bool StrongSearch::ArriveAfterMove(int ply, int slot, bool inCheck) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    Position& pos = pos_;
    const int from = pos.Moves.from(slot, ply), to = pos.Moves.to(slot, ply);
    const PieceCode moving = pos.SearchBoard[from];
    const bool irreversible = moving == T::Pawn || pos.SearchBoard[to] != Empty;
    MakeMoveOf<S>(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
    if (LeavesKingAttacked<S>(ply, from, to, inCheck)) {
        UnmakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        return false;
    }
    const Board& b = pos.SearchBoard;
    const int enemyKing = (pos.*SideTraits<O>::KingSquare)[ply + 1];
    const std::uint8_t check = shortTests_ ? MoveGivesCheck<S>(b, enemyKing, from, to) : AttackedBy<S>(b, enemyKing);
    OtherInCheck<S>(pos, ply + 1) = check;
    OwnInCheck<S>(pos, ply + 1) = 0;
    reversible_[ply + 1] = irreversible ? 0 : reversible_[ply] + 1;
    played_[ply] = MovePair{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
    playedPiece_[ply] = b[to];
    return true;
}

// ---------------------------------------------------------------------------
// Move ordering

template <Side S>
void StrongSearch::ScoreMoves(int ply, int last, MovePair tableMove) {
    const Board& b = pos_.SearchBoard;
    const MovePair killer1 = killers_[ply][0], killer2 = killers_[ply][1];
    MovePair counter = NoMove;
    if (ply > 1 && playedPiece_[ply - 1] != Empty) counter = counter_[playedPiece_[ply - 1]][played_[ply - 1].to];
    const auto& history = history_[SideIndex(S)];
    const bool followUps = On(strong::FollowUpHistory);
    const std::int16_t* after1 = followUps ? FollowUpRow(ply - 1) : nullptr;
    const std::int16_t* after2 = followUps ? FollowUpRow(ply - 2) : nullptr;
    for (int i = 0; i <= last; ++i) {
        const int from = pos_.Moves.from(i, ply), to = pos_.Moves.to(i, ply);
        const MovePair move{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
        const bool promotion = IsPromotionMove<S>(b, from, to);
        const bool under = promotion && IsUnderPromotion<S>(pos_.Moves.promotion(i, ply));
        int score = 0;
        if (move == tableMove && !under) {
            score = TableMoveScore;
        } else if (under) {
            score = UnderPromotionScore + (pos_.Moves.promotion(i, ply) == SideTraits<S>::Knight ? 1 : 0);
        } else if (b[to] != Empty || IsPawnDiagonal<S>(b, from, to) || promotion) {
            const int victim = b[to] != Empty ? ExchangeValue(b[to]) : (promotion ? 0 : ExchangeValue(TopPawn));
            const int mover = ExchangeValue(b[from]);
            const bool winning =
                promotion || mover <= victim || !On(strong::Exchange) || StaticExchange(b, from, to) >= 0;
            score = (winning ? GoodCaptureScore : LosingCaptureScore) + 64 * victim - mover / 10 +
                    (promotion ? 64 * ExchangeValue(TopQueen) : 0);
        } else if (!On(strong::MoveHistory)) {
            score = 0;
        } else if (move == killer1) {
            score = KillerScore + 2;
        } else if (move == killer2) {
            score = KillerScore + 1;
        } else if (move == counter) {
            score = KillerScore;
        } else {
            score = history[from][to];
            const int man = PieceSquare(b[from], to);
            if (after1 != nullptr) score += after1[man];
            if (after2 != nullptr) score += after2[man];
        }
        moveScore_[ply][i] = score;
    }
}

// Captures of the quiescence search: the biggest victim first, the
// cheapest taker first among equal victims.
template <Side S>
void StrongSearch::ScoreCaptures(int ply, int last) {
    const Board& b = pos_.SearchBoard;
    for (int i = 0; i <= last; ++i) {
        const int from = pos_.Moves.from(i, ply), to = pos_.Moves.to(i, ply);
        const int victim = b[to] != Empty ? ExchangeValue(b[to]) : (IsPawnDiagonal<S>(b, from, to) ? ExchangeValue(TopPawn) : 0);
        const int promotion = IsPromotionMove<S>(b, from, to) ? ExchangeValue(TopQueen) : 0;
        moveScore_[ply][i] = 64 * (victim + promotion) - ExchangeValue(b[from]) / 10;
    }
}

// Keeps, in their order, the captures, the promotions and the quiet moves
// that may give check; returns the new last slot (-1 when none is left).
template <Side S>
int StrongSearch::KeepForcingMoves(int ply, int last) {
    const Board& b = pos_.SearchBoard;
    const int king = (pos_.*SideTraits<Opposite(S)>::KingSquare)[ply];
    MoveList& moves = pos_.Moves;
    int kept = 0;
    for (int i = 0; i <= last; ++i) {
        const int from = moves.from(i, ply), to = moves.to(i, ply);
        const bool forcing = b[to] != Empty || IsPawnDiagonal<S>(b, from, to) || IsPromotionMove<S>(b, from, to) ||
                             MayGiveCheck<S>(b, from, to, king);
        if (!forcing) continue;
        moves.from(kept, ply) = moves.from(i, ply);
        moves.to(kept, ply) = moves.to(i, ply);
        moves.promotion(kept, ply) = moves.promotion(i, ply);
        ++kept;
    }
    return kept - 1;
}

void StrongSearch::PickNext(int ply, int n, int last) {
    auto& scores = moveScore_[ply];
    int best = n;
    for (int i = n + 1; i <= last; ++i)
        if (scores[i] > scores[best]) best = i;
    if (best == n) return;
    std::swap(scores[n], scores[best]);
    MoveList& moves = pos_.Moves;
    std::swap(moves.from(n, ply), moves.from(best, ply));
    std::swap(moves.to(n, ply), moves.to(best, ply));
    std::swap(moves.promotion(n, ply), moves.promotion(best, ply));
}

// A quiet move refuted the node: it becomes a killer and the counter move
// of the move before it, its history rises and that of the quiet moves
// tried before it falls.
template <Side S>
void StrongSearch::RewardQuiet(int ply, int depth, MovePair move, const std::uint16_t* tried, int triedCount) {
    if (!(killers_[ply][0] == move)) {
        killers_[ply][1] = killers_[ply][0];
        killers_[ply][0] = move;
    }
    if (ply > 1 && playedPiece_[ply - 1] != Empty) counter_[playedPiece_[ply - 1]][played_[ply - 1].to] = move;
    auto& history = history_[SideIndex(S)];
    const int bonus = std::min(depth * depth, 400);
    std::int16_t* after1 = On(strong::FollowUpHistory) ? FollowUpRow(ply - 1) : nullptr;
    std::int16_t* after2 = On(strong::FollowUpHistory) ? FollowUpRow(ply - 2) : nullptr;
    // Each count moves toward the limit by a share of the bonus that
    // shrinks as it nears it, so it never passes it.
    auto step = [](auto& h, int change) {
        h = static_cast<std::remove_reference_t<decltype(h)>>(h + change - h * std::abs(change) / HistoryLimit);
    };
    auto adjust = [&](MovePair m, int change) {
        step(history[m.from][m.to], change);
        const int man = PieceSquare(pos_.SearchBoard[m.from], m.to);
        if (after1 != nullptr) step(after1[man], change);
        if (after2 != nullptr) step(after2[man], change);
    };
    adjust(move, bonus);
    for (int i = 0; i < triedCount; ++i)
        adjust(MovePair{static_cast<std::uint8_t>(tried[i] >> 8), static_cast<std::uint8_t>(tried[i] & 255)}, -bonus);
}

void StrongSearch::CopyLine(int ply, const LineMove& move) {
    auto& line = line_[ply];
    line[ply] = move;
    const int end = lineLength_[ply + 1];
    for (int k = ply + 1; k < end; ++k) line[k] = line_[ply + 1][k];
    lineLength_[ply] = std::max(end, ply + 1);
}

// ---------------------------------------------------------------------------
// The table

template <Side S>
void StrongSearch::Store(int ply, MovePair move, int depth, int type, int score) {
    StoreHash(hash_, key_[ply], lock_[ply], check_[ply], move.from, move.to,
              static_cast<std::uint8_t>(std::clamp(depth, 0, 63)), static_cast<std::uint8_t>(type),
              static_cast<std::int16_t>(TopView<S>(score)), static_cast<std::uint8_t>(ply));
}

// ---------------------------------------------------------------------------
// The search

template <Side S>
int StrongSearch::Quiesce(int alpha, int beta, int ply, bool checks) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    Position& pos = pos_;
    lineLength_[ply] = ply;
    if (CountNode(ply, true)) return 0;
    const bool inCheck = OwnInCheck<S>(pos, ply) != 0;
    if (ply >= StrongDeepestPly) return StaticEval<S>(ply);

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
    const bool allMoves = inCheck || checks;
    int last = 0;
    if (allMoves) {
        last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
        if (last == NoMoves) return inCheck ? MatedAt<S>(ply) : best;
        if (!inCheck) last = KeepForcingMoves<S>(ply, last);
    } else {
        PlySlots list(pos.Moves, ply);
        last = ScanMoves<S, ScanKind::CapturesOnly>(pos, list, ply) - 1;
        if (last < 0) return best;
        for (int i = 0; i <= last; ++i) list.promotion(i) = T::Queen;
    }
    ScoreCaptures<S>(ply, last);

    int legal = 0;
    for (int n = 0; n <= last; ++n) {
        PickNext(ply, n, last);
        const Board& b = pos.SearchBoard;
        const int from = pos.Moves.from(n, ply), to = pos.Moves.to(n, ply);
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
                losing = On(strong::Exchange) && ExchangeValue(b[from]) > victim && StaticExchange(b, from, to) < 0;
                // Captures that lose material by exchange are looked at
                // only when they give check, and only where checks are.
                if (losing && !checks) continue;
            }
        }
        if (!ArriveAfterMove<S>(ply, n, inCheck)) continue;
        ++legal;
        if (!inCheck && (losing || (!capture && !promotes)) && OtherInCheck<S>(pos, ply + 1) == 0) {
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
int StrongSearch::Search(int alpha, int beta, int depth, int ply, bool pvNode, bool allowNull) {
    constexpr Side O = Opposite(S);
    Position& pos = pos_;
    if (depth <= 0) return Quiesce<S>(alpha, beta, ply, On(strong::QuiescenceChecks));
    lineLength_[ply] = ply;
    if (CountNode(ply, false)) return 0;
    if (ply >= StrongDeepestPly) return StaticEval<S>(ply);

    ComputeKey<S>(ply);
    if (IsDraw<S>(ply)) return 0;

    // Mate-distance pruning: no line from here beats a mate already found
    // closer to the root.
    if (On(strong::MateDistance)) {
        alpha = std::max(alpha, MatedAt<S>(ply));
        beta = std::min(beta, -MatedAt<O>(ply + 1));
        if (alpha >= beta) return alpha;
    }

    const HashEntryView entry = LookUpHash(hash_, key_[ply], lock_[ply], check_[ply], ply);
    const MovePair tableMove = entry.found ? entry.move : NoMove;
    if (!pvNode && On(strong::TableCuts) && entry.found && entry.depth >= depth && entry.score != 0 && entry.type != HashTypeNoBound) {
        const int v = TopView<S>(entry.score);
        const bool settles = entry.type == HashTypeExact || (entry.type == HashTypeFailHigh && v >= beta) ||
                             (entry.type == HashTypeFailLow && v <= alpha);
        // The stored move must fit this position: a lock shared by another
        // position would otherwise cut it.
        if (settles && IsValidMove<S>(pos, entry.move.from, entry.move.to) != 0) return v;
    }

    const bool inCheck = OwnInCheck<S>(pos, ply) != 0;
    const bool selective = options_.SelectiveSearch;
    const int staticEval = inCheck ? -InfiniteScore : StaticEval<S>(ply);
    staticEval_[ply] = staticEval;
    // The side to move stands better than two plies ago: its threats are
    // real, so prune less.
    const bool improving = On(strong::Improving) && !inCheck && ply >= 3 && staticEval > staticEval_[ply - 2];
    const bool mateBounds = std::abs(beta) >= MateScoreBound || std::abs(alpha) >= MateScoreBound;

    if (!pvNode && !inCheck && selective && !mateBounds) {
        // Reverse futility: so far above beta that a quiet move will not
        // bring the score back down.
        if (On(strong::LeafPruning) && depth <= ReverseFutilityDepth &&
            staticEval - ReverseFutilityMargin * (depth - (improving ? 1 : 0)) >= beta)
            return staticEval;

        // Null move: even passing keeps the score above beta.
        if (allowNull && On(strong::NullMove) && depth >= 2 && staticEval >= beta) {
            if (PieceMaterialAbove<S>(pos, 0)) {
                const int reduction = 3 + depth / 4 + std::min(3, (staticEval - beta) / 200);
                SavePosition(pos, static_cast<std::uint8_t>(ply));
                CarryPlyState(pos, ply);
                OtherInCheck<S>(pos, ply + 1) = 0;
                OwnInCheck<S>(pos, ply + 1) = 0;
                reversible_[ply + 1] = 0;
                playedPiece_[ply] = Empty;
                int v = -Search<O>(-beta, -beta + 1, depth - 1 - reduction, ply + 1, false, false);
                if (aborted_) return 0;
                if (v >= beta) {
                    if (v >= MateScoreBound) v = beta;
                    // Near the end of the game, and deep in the tree, a
                    // search of the real moves confirms the cut (zugzwang).
                    if (depth < NullMoveVerifyDepth && PieceMaterialAbove<S>(pos, NullMoveVerifyUnits)) return v;
                    const int w = Search<S>(beta - 1, beta, depth - 1 - reduction, ply, false, false);
                    if (aborted_) return 0;
                    if (w >= beta) return v;
                }
            }
        }
    }

    // Without a move from the table this node was never searched well:
    // search it a ply shallower, which costs little and fills the table.
    if (On(strong::IterativeReduction) && depth >= 4 && !entry.found) depth -= 1;

    SavePosition(pos, static_cast<std::uint8_t>(ply));
    const int last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
    if (last == NoMoves) return inCheck ? MatedAt<S>(ply) : 0;
    ScoreMoves<S>(ply, last, tableMove);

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
    const bool pruneHere = selective && !pvNode && !inCheck && On(strong::LeafPruning);

    for (int n = 0; n <= last; ++n) {
        PickNext(ply, n, last);
        const Board& b = pos.SearchBoard;
        const int from = pos.Moves.from(n, ply), to = pos.Moves.to(n, ply);
        const MovePair move{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
        const bool capture = b[to] != Empty || IsPawnDiagonal<S>(b, from, to);
        const bool quiet = !capture && !IsPromotionMove<S>(b, from, to);
        const int orderScore = moveScore_[ply][n];
        const std::uint8_t promotion = pos.Moves.promotion(n, ply);

        if (!ArriveAfterMove<S>(ply, n, inCheck)) continue;
        ++legal;
        const bool givesCheck = OtherInCheck<S>(pos, ply + 1) != 0;

        // Near the leaves, moves that promise nothing are passed over once
        // one move has been searched.
        if (pruneHere && legal > 1 && !givesCheck && best > -MateScoreBound) {
            bool skip = false;
            if (quiet) {
                if (depth <= LateMoveDepth && legal > LateMoveCount[depth] + (improving ? LateMoveCount[depth] / 2 : 0))
                    skip = true;
                if (depth <= FutilityDepth && staticEval + FutilityBase + FutilityPerPly * depth <= alpha) skip = true;
            } else if (depth <= LateMoveDepth && orderScore < LosingCaptureScore / 2) {
                skip = true;
            }
            if (skip) {
                UnmakeMove(pos, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(ply));
                if (quiet) noteTried(from, to);
                continue;
            }
        }

        const int extension = givesCheck && On(strong::CheckExtension) ? 1 : 0;
        const int newDepth = depth - 1 + extension;
        int score = 0;
        if (legal == 1) {
            score = -Search<O>(-beta, -alpha, newDepth, ply + 1, pvNode, true);
        } else {
            int reduction = 0;
            if (selective && On(strong::Reductions) && depth >= 3 && quiet && !inCheck && !givesCheck) {
                reduction = Reduction(depth, legal);
                if (pvNode) reduction -= 1;
                if (orderScore >= KillerScore) reduction -= 1;
                else reduction -= orderScore / 8000;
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
                    if (quiet) RewardQuiet<S>(ply, depth, move, quietsTried.data(), quietCount);
                    break;
                }
            }
        }
        if (quiet) noteTried(from, to);
    }

    if (legal == 0) return inCheck ? MatedAt<S>(ply) : 0;
    const int type = best >= beta ? HashTypeFailHigh : (best > alphaAtStart ? HashTypeExact : HashTypeFailLow);
    Store<S>(ply, bestMove, depth, type, best);
    return best;
}

// ---------------------------------------------------------------------------
// The root

void StrongSearch::BringRootMoveToFront(int slot) {
    MoveList& moves = pos_.Moves;
    for (int i = slot; i > 0; --i) {
        std::swap(moves.from(i, 1), moves.from(i - 1, 1));
        std::swap(moves.to(i, 1), moves.to(i - 1, 1));
        std::swap(moves.promotion(i, 1), moves.promotion(i - 1, 1));
    }
}

void StrongSearch::Report() {
    const LineMove best{pos_.Moves.from(s_.BestRootIndex, 1), pos_.Moves.to(s_.BestRootIndex, 1), 0};
    const bool exact = s_.Score > s_.WindowLow && s_.Score < s_.WindowHigh;
    reported_ = Reported{s_.IterationDepth, s_.Score, MovePair{best.from, best.to}, exact};
    observer_.RootResultChanged();
}

int StrongSearch::SearchRoot(int alpha, int beta, int depth) {
    Position& pos = pos_;
    const int last = pos.LastMoveIndex[1];
    const bool inCheck = pos.TopInCheck[1] != 0;
    int best = -InfiniteScore;
    lineLength_[1] = 1;
    SavePosition(pos, 1);
    for (int i = 0; i <= last; ++i) {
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
            const int newDepth = depth - 1 + (pos.BottomInCheck[2] != 0 && On(strong::CheckExtension) ? 1 : 0);
            if (i == 0) {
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
                s_.BestRootIndex = static_cast<std::uint8_t>(i);
                s_.Score = static_cast<std::int16_t>(score);
                CopyLine(1, LineMove{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to), promotion});
                rootLine_ = line_[1];
                rootLineLength_ = lineLength_[1];
                // A change of mind within a deep iteration is news.
                if (i > 0 && depth > 4 && score < beta) Report();
                alpha = score;
                if (score >= beta) break;
            }
        }
    }
    return best;
}

bool StrongSearch::RunIteration() {
    Position& pos = pos_;
    aborted_ = false;
    pollMask_ = options_.SpeedLimitMode != SpeedLimitOff ? 63 : 1023;
    SetUpRootBoard(pos);
    shortTests_ = pos.BottomInCheck[1] == 0;
    sums_[1] = BoardKeySums(pos.SearchBoard, pos.Flipped);
    const HashKey key = KeyFromSums(sums_[1], hash_.HashEntries, 1, pos.CastleRights[1], pos.EpFile[1], pos.Flipped);
    key_[1] = key.key;
    lock_[1] = key.lock;
    check_[1] = key.check;
    reversible_[1] = pos.HalfmoveClock;
    staticEval_[1] = pos.TopInCheck[1] != 0 ? -InfiniteScore : s_.StaticRootScore;
    playedPiece_[0] = Empty;

    const int depth = s_.IterationDepth;
    int delta = 20;
    int alpha = -RootBound, beta = RootBound;
    if (On(strong::Aspiration) && depth >= 5 && std::abs(lastScore_) < MateScoreBound) {
        alpha = std::max(lastScore_ - delta, -static_cast<int>(RootBound));
        beta = std::min(lastScore_ + delta, static_cast<int>(RootBound));
    }
    for (;;) {
        s_.WindowLow = static_cast<std::int16_t>(alpha);
        s_.WindowHigh = static_cast<std::int16_t>(beta);
        const int score = SearchRoot(alpha, beta, depth);
        if (aborted_) return false;
        if (score <= alpha && alpha > -RootBound) {
            // Failed low: the best move is in doubt, which earns more time.
            s_.Score = static_cast<std::int16_t>(score);
            s_.WindowState = WindowFailure::Low;
            if (depth > 4) Report();
            beta = (alpha + beta) / 2;
            alpha = std::max(score - delta, -static_cast<int>(RootBound));
            delta += delta;
            continue;
        }
        if (score >= beta && beta < RootBound) {
            s_.WindowState = WindowFailure::High;
            if (depth > 4) Report();
            BringRootMoveToFront(s_.BestRootIndex);
            s_.BestRootIndex = 0;
            beta = std::min(score + delta, static_cast<int>(RootBound));
            delta += delta;
            continue;
        }
        s_.Score = static_cast<std::int16_t>(score);
        break;
    }
    lastScore_ = s_.Score;
    s_.WindowState = WindowFailure::None;
    s_.WindowLow = static_cast<std::int16_t>(s_.Score - 1);
    s_.WindowHigh = static_cast<std::int16_t>(s_.Score + 1);
    const MovePair best{pos.Moves.from(s_.BestRootIndex, 1), pos.Moves.to(s_.BestRootIndex, 1)};
    if (!(reported_.depth == s_.IterationDepth && reported_.score == s_.Score && reported_.best == best &&
          reported_.exact))
        Report();
    BringRootMoveToFront(s_.BestRootIndex);
    s_.BestRootIndex = 0;
    return true;
}

}  // namespace tarvolen
