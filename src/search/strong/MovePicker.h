// The strong search's move picker: it fills the move list of a node's ply,
// scores every move into its band and hands the moves out best first.
//
// The bands, in the order they are tried (Parameters.h):
//   1. the table's move;
//   2. captures and queen promotions that do not lose material by static
//      exchange, the biggest victim first, the cheapest taker first;
//   3. the two killers of the ply, then the counter move of the move before;
//   4. the other quiet moves, by their histories;
//   5. captures that lose material by static exchange;
//   6. under-promotions, the knight first.
// In check the same bands order the evasions.  The quiescence search asks
// for captures and queen promotions only (by victim), or, where it also
// looks at checks or must answer one, for every move or the forcing ones.
#pragma once

#include <array>
#include <cstdint>

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MoveScan.h"
#include "position/Position.h"
#include "position/Side.h"
#include "position/StaticExchange.h"
#include "search/RootMoves.h"
#include "search/strong/History.h"
#include "search/strong/Parameters.h"

namespace tarvolen::strong {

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

template <Side S>
bool IsUnderPromotion(std::uint8_t promotion) {
    using T = SideTraits<S>;
    return promotion == T::Knight || promotion == T::Bishop || promotion == T::Rook;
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

// In check, which moves can be evasions at all: a king move, or, against
// a single checker, its capture or a block on the line between it and the
// king (and en passant, which the move itself tests).  A move it turns away
// is illegal; one it lets through may still be (a pinned man).
template <Side S>
class EvasionFilter {
public:
    EvasionFilter() = default;
    EvasionFilter(const Board& b, int king) : king_(king) {
        const AttackerSquares checkers = AttackersOf<Opposite(S)>(b, king);
        double_ = checkers.count > 1;
        checker_ = checkers.square[0];
        const PieceCode code = b[checker_];
        const bool slider = code == SideTraits<Opposite(S)>::Bishop || code == SideTraits<Opposite(S)>::Rook ||
                            code == SideTraits<Opposite(S)>::Queen;
        step_ = slider ? LineStep(checker_ - king) : 0;
    }
    bool MayEvade(const Board& b, int from, int to) const {
        if (b[from] == SideTraits<S>::King) return true;
        if (double_) return false;
        if (to == checker_ || (IsPawnDiagonal<S>(b, from, to) && b[to] == Empty)) return true;
        if (step_ == 0) return false;
        for (int t = king_ + step_; t != checker_; t += step_)
            if (t == to) return true;
        return false;
    }

private:
    int king_ = 0;
    int checker_ = 0;
    int step_ = 0;
    bool double_ = false;
};

// What the main search's picker needs to know besides the board.
struct OrderingInputs {
    MovePair tableMove = NoMove;
    bool useExchange = true;  // static exchange splits the captures
    bool useHistory = true;   // killers, counter moves and histories order the quiet moves
    const History* history = nullptr;
    Continuation continuation;
};

template <Side S>
class MovePicker {
public:
    // The main search's list of every move at 'ply', scored.  Empty when the
    // side has no pseudo-legal move.
    MovePicker(Position& pos, int ply, const OrderingInputs& in) : pos_(pos), ply_(ply) {
        const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
        noMoves_ = last == tarvolen::NoMoves;
        last_ = noMoves_ ? -1 : last;
        ScoreMain(in);
    }
    // The quiescence search's list: captures and promotions (as queens);
    // every move instead (AllMoves), or the captures, promotions and the
    // quiet moves that may give check (ForcingMoves).
    enum class Quiescence { Captures, AllMoves, ForcingMoves };
    MovePicker(Position& pos, int ply, Quiescence kind) : pos_(pos), ply_(ply) {
        if (kind != Quiescence::Captures) {
            const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
            noMoves_ = last == tarvolen::NoMoves;
            last_ = noMoves_ ? -1 : last;
            if (!noMoves_ && kind == Quiescence::ForcingMoves) KeepForcingMoves();
        } else {
            PlySlots list(pos.Moves, ply);
            last_ = ScanMoves<S, ScanKind::CapturesOnly>(pos, list, ply) - 1;
            for (int i = 0; i <= last_; ++i) list.promotion(i) = SideTraits<S>::Queen;
        }
        ScoreByVictim();
    }
    MovePicker(const MovePicker&) = delete;
    MovePicker& operator=(const MovePicker&) = delete;

    // The side has no pseudo-legal move (known where all moves were asked for).
    bool SideHasNoMove() const { return noMoves_; }
    // The slot of the next move in the ply's list, best first; -1 when all
    // have been handed out.  Its band score is Score() until the next call.
    //
    // A capture whose exchange was not yet counted carries the score it has
    // when it wins; it is counted when it would be handed out, and one that
    // loses goes down to its band and the choice is made again.  Its score
    // can only fall, so the moves come out in the order they would with every
    // exchange counted first.
    int Next() {
        for (;;) {
            if (next_ > last_) return -1;
            int best = next_;
            for (int i = next_ + 1; i <= last_; ++i)
                if (scores_[i] > scores_[best]) best = i;
            if (exchangeDue_[best]) {
                exchangeDue_[best] = false;
                const int from = pos_.Moves.from(best, ply_), to = pos_.Moves.to(best, ply_);
                if (StaticExchange(pos_.SearchBoard, from, to) < 0) {
                    scores_[best] += LosingCaptureScore - GoodCaptureScore;
                    continue;
                }
            }
            if (best != next_) {
                std::swap(scores_[next_], scores_[best]);
                std::swap(exchangeDue_[next_], exchangeDue_[best]);
                SwapListMoves(pos_.Moves, ply_, next_, best);
            }
            current_ = scores_[next_];
            return next_++;
        }
    }
    int Score() const { return current_; }

    // The bands of a handed-out move's score.
    static bool LosingOrUnderPromotion(int score) { return score < LosingCaptureScore / 2; }
    static bool KillerOrBetter(int score) { return score >= KillerScore; }

private:
    void ScoreMain(const OrderingInputs& in) {
        const Board& b = pos_.SearchBoard;
        const MoveList& moves = pos_.Moves;
        const MovePair killer1 = in.history->Killer(ply_, 0), killer2 = in.history->Killer(ply_, 1);
        const MovePair counter = in.history->Counter(in.continuation);
        constexpr int side = S == Side::Top ? 0 : 1;
        for (int i = 0; i <= last_; ++i) {
            exchangeDue_[i] = false;
            const int from = moves.from(i, ply_), to = moves.to(i, ply_);
            const MovePair move{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
            const bool promotion = IsPromotionMove<S>(b, from, to);
            const bool under = promotion && IsUnderPromotion<S>(moves.promotion(i, ply_));
            int score = 0;
            if (move == in.tableMove && !under) {
                score = TableMoveScore;
            } else if (under) {
                score = UnderPromotionScore + (moves.promotion(i, ply_) == SideTraits<S>::Knight ? 1 : 0);
            } else if (b[to] != Empty || IsPawnDiagonal<S>(b, from, to) || promotion) {
                const int victim = b[to] != Empty ? ExchangeValue(b[to]) : (promotion ? 0 : ExchangeValue(TopPawn));
                const int mover = ExchangeValue(b[from]);
                exchangeDue_[i] = !(promotion || mover <= victim || !in.useExchange);
                score = GoodCaptureScore + VictimWeight * victim - mover / CaptureTakerDivisor +
                        (promotion ? VictimWeight * ExchangeValue(TopQueen) : 0);
            } else if (!in.useHistory) {
                score = 0;
            } else if (move == killer1) {
                score = KillerScore + 2;
            } else if (move == killer2) {
                score = KillerScore + 1;
            } else if (move == counter) {
                score = KillerScore;
            } else {
                score = in.history->QuietScore(side, move, PieceSquare(b[from], to), in.continuation);
            }
            scores_[i] = score;
        }
    }

    // The biggest victim first, the cheapest taker first among equal victims.
    void ScoreByVictim() {
        const Board& b = pos_.SearchBoard;
        const MoveList& moves = pos_.Moves;
        for (int i = 0; i <= last_; ++i) {
            const int from = moves.from(i, ply_), to = moves.to(i, ply_);
            const int victim =
                b[to] != Empty ? ExchangeValue(b[to]) : (IsPawnDiagonal<S>(b, from, to) ? ExchangeValue(TopPawn) : 0);
            const int promotion = IsPromotionMove<S>(b, from, to) ? ExchangeValue(TopQueen) : 0;
            scores_[i] = VictimWeight * (victim + promotion) - ExchangeValue(b[from]) / CaptureTakerDivisor;
            exchangeDue_[i] = false;
        }
    }

    // Keeps, in their order, the captures, the promotions and the quiet
    // moves that may give check.
    void KeepForcingMoves() {
        const Board& b = pos_.SearchBoard;
        const int king = (pos_.*SideTraits<Opposite(S)>::KingSquare)[ply_];
        MoveList& moves = pos_.Moves;
        int kept = 0;
        for (int i = 0; i <= last_; ++i) {
            const int from = moves.from(i, ply_), to = moves.to(i, ply_);
            const bool forcing = b[to] != Empty || IsPawnDiagonal<S>(b, from, to) ||
                                 IsPromotionMove<S>(b, from, to) || MayGiveCheck<S>(b, from, to, king);
            if (!forcing) continue;
            CopyListMove(moves, ply_, kept, i);
            ++kept;
        }
        last_ = kept - 1;
    }

    Position& pos_;
    int ply_;
    int last_ = -1;
    int next_ = 0;
    int current_ = 0;
    bool noMoves_ = false;
    std::array<int, MoveSlots> scores_;
    std::array<bool, MoveSlots> exchangeDue_;  // a capture's exchange still to be counted
};

}  // namespace tarvolen::strong
