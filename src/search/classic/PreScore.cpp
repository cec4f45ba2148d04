// One-move look-ahead ordering of the lists at plies 1 and 2.
//
// Captures keep the generator's order (best exchange first) ahead of every
// quiet move.  A quiet move is scored by the static evaluation after it,
// less a little when it goes to a square the opponent attacks, and less the
// difference when the moved piece is worth more than its cheapest attacker;
// a check earns a little.  Killers and the hash move go on top.
#include "search/classic/PreScore.h"
#include "search/classic/PreScoreInternal.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <utility>

#include "eval/Evaluate.h"
#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/PieceValues.h"
#include "position/Side.h"

namespace tarvolen {

namespace {

// Scratch plies: the moves are made at MakePly (the position after them is
// MakePly + 1).
constexpr std::uint8_t MakePly = ScratchPly;
constexpr std::uint8_t AfterPly = ScratchPly + 1;

constexpr std::int16_t FullWindow = 32500;
constexpr int CaptureBase = 20000;
constexpr int HashScore = 30000, Killer1Score = 29999, Killer2Score = 29998;
constexpr int AttackedPenalty = 5;
constexpr int CheckBonus = 4;
constexpr int AttackerValueCap = 1000;  // a king as the cheapest attacker counts as this much

// Side-dependent pieces of the pre-scoring; scores are from the top side's
// view, so every term changes sign for the bottom side.
template <Side S>
struct PreScoreTraits;

template <>
struct PreScoreTraits<Side::Top> {
    static constexpr int Sign = +1;
    // Higher scores first.
    static constexpr bool Ahead(int a, int b) { return a > b; }
};

template <>
struct PreScoreTraits<Side::Bottom> {
    static constexpr int Sign = -1;
    static constexpr bool Ahead(int a, int b) { return a < b; }
};

inline int Magnitude(int v) { return v < 0 ? -v : v; }

// The value of the cheapest piece of side A that attacks square s (the
// pieces the recapture list of s would hold), capped at AttackerValueCap;
// 0 when no piece of A attacks s.  The piece kinds are tried from the
// cheapest up, so the search stops at the first kind found.
template <Side A>
int CheapestAttacker(const Board& b, int s) {
    using T = SideTraits<A>;
    if (b[s + T::PawnAttackFrom1] == T::Pawn || b[s + T::PawnAttackFrom2] == T::Pawn) return PieceValue[TopPawn];
    for (int d : {-21, -19, -12, -8, 8, 12, 19, 21})
        if (b[s + d] == T::Knight) return PieceValue[TopKnight];
    // The first piece on each diagonal and each line: a bishop or rook
    // ends the search at once; a queen only when no bishop or rook is found.
    bool queen = false;
    for (int d : {-11, -9, 9, 11}) {
        int t = s + d;
        while (b[t] == Empty) t += d;
        if (b[t] == T::Bishop) return PieceValue[TopBishop];
        queen = queen || b[t] == T::Queen;
    }
    for (int d : {-10, -1, 1, 10}) {
        int t = s + d;
        while (b[t] == Empty) t += d;
        if (b[t] == T::Rook) return PieceValue[TopRook];
        queen = queen || b[t] == T::Queen;
    }
    if (queen) return PieceValue[TopQueen];
    for (int d : {-11, -10, -9, -1, 1, 9, 10, 11})
        if (b[s + d] == T::King) return AttackerValueCap;
    return 0;
}

template <Side S>
void ScoreSide(Position& pos, SearchState& state, EvalState& eval, const SearchOptions& settings,
               prescore::MoveScores& moveScore) {
    using T = SideTraits<S>;
    using P = PreScoreTraits<S>;
    constexpr Side Opponent = Opposite(S);
    const std::uint8_t p = pos.CurrentPly;
    const int last = pos.LastMoveIndex[p];
    Board& b = pos.SearchBoard;
    MoveList& moves = pos.Moves;

    SavePosition(pos, MakePly);
    // Whether a move checks is asked of the squares it changed, as long as
    // the enemy king does not stand attacked before the move; otherwise by
    // the full count.
    const int enemyKing = (pos.*SideTraits<Opponent>::KingSquare)[p];
    const bool checksByMove = AttackCount<S>(b, enemyKing) == 0;
    eval.LazyUpper = FullWindow;
    eval.LazyLower = -FullWindow;

    for (int i = 0; i <= last; ++i) {
        const auto slot = static_cast<std::uint8_t>(i);
        moves.from(i, MakePly) = moves.from(i, p);
        moves.to(i, MakePly) = moves.to(i, p);
        moves.promotion(i, MakePly) = moves.promotion(i, p);
        pos.CastleRights[MakePly] = pos.CastleRights[p];
        pos.EpFile[MakePly] = pos.EpFile[p];
        pos.TopKingSquare[MakePly] = pos.TopKingSquare[AfterPly] = pos.TopKingSquare[p];
        pos.BottomKingSquare[MakePly] = pos.BottomKingSquare[AfterPly] = pos.BottomKingSquare[p];

        const int to = moves.to(i, p);
        int score;
        if (T::Enemy[b[to]] != 0) {
            // Captures keep the generator's order: 20000 - i for the top side.
            score = P::Sign * (CaptureBase - i);
            MakeMoveOf<S>(pos, slot, MakePly);
        } else {
            // Quiet moves (en passant included: its square is empty).
            MakeMoveOf<S>(pos, slot, MakePly);
            score = Evaluate(pos, eval, settings);
            // The opponent's captures onto the square: a little off when
            // there is one, and the difference when the moved piece is worth
            // more than the cheapest attacker.
            const int cheapest = CheapestAttacker<Opponent>(b, to);
            if (cheapest != 0) {
                score -= P::Sign * AttackedPenalty;
                const int moved = Magnitude(PieceValue[b[to]]);
                if (moved > cheapest) score -= P::Sign * (moved - cheapest);
            }
        }
        const int from = moves.from(i, p);
        const bool check = checksByMove ? MoveGivesCheck<S>(b, enemyKing, from, to) != 0
                                        : AttackCount<S>(b, enemyKing) != 0;
        assert(check == (AttackCount<S>(b, (pos.*SideTraits<Opponent>::KingSquare)[AfterPly]) != 0));
        if (check) score += P::Sign * CheckBonus;
        UnmakeMove(pos, slot, MakePly);

        // Killers, then the hash move: the last match wins.
        const MovePair move{moves.from(i, p), moves.to(i, p)};
        if (move == state.Killer2[p]) score = P::Sign * Killer2Score;
        if (move == state.Killer1[p]) score = P::Sign * Killer1Score;
        if (move == state.HashMove) score = P::Sign * HashScore;
        moveScore[i] = static_cast<std::int16_t>(score);
    }
}

template <Side S>
void SortSide(Position& pos, prescore::MoveScores& moveScore) {
    using P = PreScoreTraits<S>;
    const std::uint8_t p = pos.CurrentPly;
    const int last = pos.LastMoveIndex[p];
    MoveList& moves = pos.Moves;
    // Each slot's from-square, to-square and promotion in one word, so that
    // an exchange moves one word.
    std::array<std::uint32_t, MoveSlots> move;
    for (int i = 0; i <= last; ++i)
        move[i] = moves.from(i, p) | moves.to(i, p) << 8 | static_cast<std::uint32_t>(moves.promotion(i, p)) << 16;
    // Slot a ends with the worst of slots 0..a: it is compared with every
    // slot before it, nearest first, and exchanged with each that scores
    // worse.  What slot a holds during the walk is kept in hand and put
    // there at its end.
    for (int a = last; a >= 1; --a) {
        std::uint32_t heldMove = move[a];
        std::int16_t heldScore = moveScore[a];
        for (int z = a - 1; z >= 0; --z) {
            if (P::Ahead(heldScore, moveScore[z])) {
                std::swap(heldMove, move[z]);
                std::swap(heldScore, moveScore[z]);
            }
        }
        move[a] = heldMove;
        moveScore[a] = heldScore;
    }
    for (int i = 0; i <= last; ++i) {
        moves.from(i, p) = static_cast<std::uint8_t>(move[i]);
        moves.to(i, p) = static_cast<std::uint8_t>(move[i] >> 8);
        moves.promotion(i, p) = static_cast<std::uint8_t>(move[i] >> 16);
    }
}

bool TopToMoveAt(std::uint8_t ply) { return ply % 2 == 1; }

}  // namespace

namespace prescore {

void ScoreMoves(Position& pos, SearchState& state, EvalState& eval, const SearchOptions& settings, MoveScores& scores) {
    if (TopToMoveAt(pos.CurrentPly))
        ScoreSide<Side::Top>(pos, state, eval, settings, scores);
    else
        ScoreSide<Side::Bottom>(pos, state, eval, settings, scores);
}

void SortByScore(Position& pos, MoveScores& scores) {
    if (TopToMoveAt(pos.CurrentPly))
        SortSide<Side::Top>(pos, scores);
    else
        SortSide<Side::Bottom>(pos, scores);
}

}  // namespace prescore

void PreScoreMoves(Position& pos, SearchState& state, EvalState& eval, const SearchOptions& settings) {
    // Lists of fewer than two moves need no order.
    const int last = pos.LastMoveIndex[pos.CurrentPly];
    if (last < 1 || last > 249) return;
    prescore::MoveScores moveScore;
    prescore::ScoreMoves(pos, state, eval, settings, moveScore);
    prescore::SortByScore(pos, moveScore);
    RestorePosition(pos, MakePly);
}

}  // namespace tarvolen
