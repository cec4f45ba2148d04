// The quiescence move lists: filtered captures, captures plus checks, and
// recaptures onto one square.  They are move selection of the search and
// read the node's scores and bounds from the search's ply stack.
//
// The margin filter keeps a capture only when the node's best score plus the
// captured material can still pass the bound of the side to move by a margin
// that shrinks with a more speculative style.  A capture onto the square of
// the previous move (a recapture) gets a wider margin, wider still once few
// pieces are left, because restoring the material balance matters most then.
// Promotions are always kept.
#include "search/classic/QuiescenceLists.h"

#include <array>
#include <cassert>

#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/MoveScan.h"
#include "position/PieceValues.h"

namespace tarvolen {

namespace {

// What the quiescence lists need beyond SideTraits: the direction in which
// the margin moves away from the bound, and the sense of "reaches".
template <Side S>
struct QuiescenceTraits;

template <>
struct QuiescenceTraits<Side::Top> {
    // margin = PlyBound - 75 x style; the recapture margin lies a further
    // 150 (425 with few pieces) below it.
    static constexpr int MarginSign = -1;
    // a lies beyond b in the side's favour (top: higher).
    static constexpr bool Beyond(int a, int b) { return a > b; }
    // a is a cheaper attacker than b (top values are positive).
    static constexpr bool Cheaper(int a, int b) { return a < b; }
    // Candidate attackers of a square are listed relative to it; the bottom
    // side's list is the same turned by half a turn (offsets negated).
    static constexpr int OffsetSign = +1;
};

template <>
struct QuiescenceTraits<Side::Bottom> {
    static constexpr int MarginSign = +1;
    static constexpr bool Beyond(int a, int b) { return a < b; }
    static constexpr bool Cheaper(int a, int b) { return a > b; }
    static constexpr int OffsetSign = -1;
};

constexpr int MarginPerStyle = 75;
constexpr int RecaptureExtra = 150;
constexpr int RecaptureExtraFewPieces = 425;
constexpr int FewPiecesLimit = 7;  // below this many pieces the wider recapture margin applies

// Squares holding a possible attacker of a square, for the top side, in the
// order the recapture list writes them.
constexpr std::array<int, 8> KnightAttackOffsets{-21, -19, -8, +12, +21, +19, +8, -12};
constexpr std::array<int, 4> DiagonalAttackRays{-11, -9, +9, +11};
constexpr std::array<int, 4> StraightAttackRays{-10, +1, +10, -1};
constexpr std::array<int, 8> KingAttackOffsets{-11, -10, -9, +1, +11, +10, +9, -1};

// Whether side S attacks square k once the ordinary move 'from' -> 'to' is
// made (the piece on 'from' lands on 'to'; nothing else on the board
// changes), given that S does not attack k before it.  Only two attacks can
// then have appeared: the moved piece's own from 'to', and that of a slider
// behind 'from' on the line from k through it.
template <Side S>
bool AttacksAfterOrdinaryMove(const Board& b, int from, int to, int k) {
    using T = SideTraits<S>;
    const PieceCode piece = b[from];
    // Squares strictly between 'to' and k are empty after the move.
    auto pathClear = [&](int step) {
        int s = to + step;
        while (s != k && (b[s] == Empty || s == from)) s += step;
        return s == k;
    };
    // The step of the line from 'to' to k (LineStep: 0 when none; a walk
    // along an unaligned step meets a Border cell or another man first).
    const int direct = LineStep(k - to);
    switch (piece - T::Pawn) {
        case 0:  // pawn
            if (k - to == T::CaptureFirst || k - to == T::CaptureSecond) return true;
            break;
        case 1:  // knight
            if (IsKnightJump(k - to)) return true;
            break;
        case 2:  // bishop
            if (direct != 0 && IsDiagonalStep(direct) && pathClear(direct)) return true;
            break;
        case 3:  // rook
            if (direct != 0 && !IsDiagonalStep(direct) && pathClear(direct)) return true;
            break;
        case 4:  // queen
            if (direct != 0 && pathClear(direct)) return true;
            break;
        default:  // king
            if (IsKingStep(k - to)) return true;
            break;
    }
    // The line from k through 'from', as it is after the move.
    const int behind = LineStep(from - k);
    if (behind == 0) return false;
    int s = k + behind;
    while (s != to && (b[s] == Empty || s == from)) s += behind;
    if (s == to) return false;  // the moved piece: counted above
    const PieceCode slider = b[s];
    return slider == T::Queen || slider == (IsDiagonalStep(behind) ? T::Bishop : T::Rook);
}

// Where a move must start or end to give check to the king on k: for each
// kind of piece (pawn .. king of side S) the squares from which it would
// attack k on an empty board, and the men of S that stand first on a line
// from k with a slider of S moving along that line right behind them (one
// of them leaving the line uncovers the slider).  A move that neither ends
// on a square of its kind nor starts on such a man gives no check, which
// spares most moves the closer look.
struct CheckSquares {
    std::array<std::uint64_t, 6> byKind{};
    std::uint64_t uncovering = 0;
};

template <Side S>
CheckSquares CheckSquaresOf(const Board& b, int k) {
    using T = SideTraits<S>;
    const movescan::Reach& r = movescan::Reaches;
    const int i = movescan::BitIndex(RowOf(static_cast<Square>(k)), ColumnOf(static_cast<Square>(k)));
    const std::uint64_t diagonals = r.ray[movescan::RaySlot(+9)][i] | r.ray[movescan::RaySlot(-9)][i] |
                                    r.ray[movescan::RaySlot(+11)][i] | r.ray[movescan::RaySlot(-11)][i];
    const std::uint64_t straight = r.ray[movescan::RaySlot(+1)][i] | r.ray[movescan::RaySlot(-1)][i] |
                                   r.ray[movescan::RaySlot(+10)][i] | r.ray[movescan::RaySlot(-10)][i];
    CheckSquares c;
    c.byKind[0] = r.bitOf[k + T::PawnAttackFrom1] | r.bitOf[k + T::PawnAttackFrom2];
    c.byKind[1] = r.knight[i];
    c.byKind[2] = diagonals;
    c.byKind[3] = straight;
    c.byKind[4] = diagonals | straight;
    c.byKind[5] = r.king[i];
    for (const int d : {-11, -10, -9, -1, +1, +9, +10, +11}) {
        int first = k + d;
        while (b[first] == Empty) first += d;
        if (T::Own[b[first]] == 0) continue;
        if (SliderAttacksAlong<S>(b, first, d) != 0) c.uncovering |= r.bitOf[first];
    }
    return c;
}

// A move the test above does not cover: castling (the rook moves too), en
// passant (the pawn beside disappears) and promotion (another piece lands).
template <Side S>
bool IsOrdinaryMove(const Position& pos, int from, int to) {
    using T = SideTraits<S>;
    const Board& b = pos.SearchBoard;
    if (b[from] == T::Pawn)
        return !T::OnPromotionRow(to) &&
               !(b[to] == Empty && (to - from == T::EpTowardLowerColumn || to - from == T::EpTowardHigherColumn));
    if (b[from] == T::King) return !(from == T::KingHome(pos.Flipped) && (to == from + 2 || to == from - 2));
    return true;
}

}  // namespace

template <Side S>
std::uint8_t SelectQuiescenceMoves(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                                   std::uint8_t ply, std::uint8_t t, int n) {
    using T = SideTraits<S>;
    using Q = QuiescenceTraits<S>;
    const Board& b = pos.SearchBoard;
    PlySlots list(pos.Moves, ply);

    // The margins, in int: the bound may lie near the 16-bit limits.
    const int margin = static_cast<int>(state.PlyBound[ply]) + Q::MarginSign * MarginPerStyle * speculativeStyle;
    const int recaptureMargin =
        margin + Q::MarginSign * (pos.PieceCount < FewPiecesLimit ? RecaptureExtraFewPieces : RecaptureExtra);
    const int best = state.BestScore[ply];

    // Captures that can reach the margin go to the front, in
    // generation order; c counts them.
    int c = 0;
    for (int i = 0; i < n; ++i) {
        const PieceCode victim = b[list.to(i)];
        if (T::Enemy[victim] == 0) continue;
        const int reached = best - PieceValue[victim];
        if (Q::Beyond(reached, margin) || (list.to(i) == t && Q::Beyond(reached, recaptureMargin))) {
            if (i > c) list.exchange(i, c);
            ++c;
        }
    }

    // Best exchange first; then the recaptures on t after the good ones.
    if (c > 1) {
        const int good = SortCaptures<S>(b, list, c);
        // After a null move the previous ply has no square to recapture on.
        if (good < c - 1 && ply >= 1 && state.NullMoveMarker[ply - 1] != NullMoveStage::NullMove) {
            int place = good;
            for (int i = good; i < c; ++i) {
                if (list.to(i) == t) list.raise(i, place++);
            }
        }
    }

    // Promotions are always searched, whatever the margin says.
    bool pawnBeforePromotion = false;
    for (int s = T::PrePromotionFirst; s <= T::PrePromotionLast; ++s)
        if (b[s] == T::Pawn) pawnBeforePromotion = true;
    if (pawnBeforePromotion) {
        for (int i = c; i < n; ++i) {
            if (b[list.from(i)] == T::Pawn && T::OnPromotionRow(list.to(i))) {
                if (i > c) list.exchange(i, c);
                ++c;
            }
        }
    }
    // No under-promotions in quiescence: every slot promotes to a queen.
    for (int i = 0; i < n; ++i) list.promotion(i) = T::DefaultPromotion;

    // The unselected moves stay behind the result, in slots c..n-1.
    return c == 0 ? NoMoves : static_cast<std::uint8_t>(c - 1);
}

namespace {
// The scan of kind K, then the margin filter on what it wrote.
template <Side S, ScanKind K>
std::uint8_t ScanAndSelect(Position& pos, const SearchState& state, std::uint8_t speculativeStyle, std::uint8_t ply,
                           std::uint8_t t) {
    PlySlots list(pos.Moves, ply);
    const int n = ScanMoves<S, K>(pos, list, ply);
    pos.GeneratedCount = static_cast<std::uint8_t>(n);
    if (n == 0) return NoMoves;
    return SelectQuiescenceMoves<S>(pos, state, speculativeStyle, ply, t, n);
}
}  // namespace

template <Side S>
std::uint8_t GenerateCaptures(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                              std::uint8_t ply, std::uint8_t t) {
    return ScanAndSelect<S, ScanKind::CapturesOnly>(pos, state, speculativeStyle, ply, t);
}

template <Side S>
std::uint8_t GenerateFilteredMoves(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                                   std::uint8_t ply, std::uint8_t t) {
    return ScanAndSelect<S, ScanKind::AllMoves>(pos, state, speculativeStyle, ply, t);
}

template <Side S>
void BuildQuiescenceList(Position& pos, SearchState& state, std::uint8_t speculativeStyle) {
    const std::uint8_t p = pos.CurrentPly;
    SavePosition(pos, p);
    // The position is saved here, so the node need not save it again.
    state.NeedBoardSave = false;

    // The to-square of the move that led here: the margin-filter mode.
    const int parent = p > 0 ? p - 1 : 0;
    int previous = state.SearchMoveIndex[parent];
    if (previous < 0 || previous >= MoveSlots) previous = 0;
    const std::uint8_t t = pos.Moves.to(previous, parent);
    // Every move is scanned (the checks are among the quiet ones), and the
    // margin filter brings the selected captures to the front.
    const std::uint8_t selected = GenerateFilteredMoves<S>(pos, state, speculativeStyle, p, t);
    PlySlots list(pos.Moves, p);

    pos.LastMoveIndex[p] = NoMoves;
    if (pos.GeneratedCount == 0) return;

    // Every unselected move that gives check joins the list, in generation
    // order, behind the captures and promotions.  A move gives check when
    // the enemy king is attacked once it is made.  While the king is not
    // attacked before, an ordinary move is judged on the board as it is;
    // the others are made and taken back.  (What a make writes to the next
    // ply's castling, en-passant and king state, the set-up of each child
    // writes again for its own move.)
    const int last = pos.GeneratedCount - 1;
    const int enemyKing = (pos.*SideTraits<Opposite(S)>::KingSquare)[p];
    const Board& b = pos.SearchBoard;
    // The enemy king's check flag tells whether it stands attacked (the
    // node set-up has just asked, for the legality of the enemy's move).
    const bool enemyAttacked = (pos.*SideTraits<Opposite(S)>::InCheck)[p] != 0;
    const bool judgeOnBoard = enemyKing >= SquareAt(0, 0) && enemyKing <= SquareAt(7, 7) &&
                              movescan::Reaches.bitOf[enemyKing] != 0 && !enemyAttacked;
    assert(!judgeOnBoard || AttackCount<S>(b, enemyKing) == 0);
    const CheckSquares near = judgeOnBoard ? CheckSquaresOf<S>(b, enemyKing) : CheckSquares{};
    int q = selected == NoMoves ? -1 : selected;
    for (int i = q + 1; i <= last; ++i) {
        const int from = list.from(i), to = list.to(i);
        bool check;
        if (judgeOnBoard && IsOrdinaryMove<S>(pos, from, to)) {
            const auto kind = static_cast<unsigned>(b[from] - SideTraits<S>::Pawn);
            const bool mayCheck = kind >= near.byKind.size() ||
                                  (movescan::Reaches.bitOf[to] & near.byKind[kind]) != 0 ||
                                  (movescan::Reaches.bitOf[from] & near.uncovering) != 0;
            check = mayCheck && AttacksAfterOrdinaryMove<S>(b, from, to, enemyKing);
        } else {
            MakeMoveOf<S>(pos, static_cast<std::uint8_t>(i), p);
            check = AttackedBy<S>(pos.SearchBoard, enemyKing) != 0;
            UnmakeMove(pos, static_cast<std::uint8_t>(i), p);
        }
        if (check) {
            ++q;
            list.from(q) = static_cast<std::uint8_t>(from);
            list.to(q) = static_cast<std::uint8_t>(to);
        }
    }
    if (q != -1) pos.LastMoveIndex[p] = static_cast<std::uint8_t>(q);

    // The hash move, when it is in the list, is tried first.
    const MovePair hash = state.HashMove;
    if (q >= 1 && hash.from != hash.to) {
        for (int i = 1; i <= q; ++i) {
            if (list.from(i) == hash.from && list.to(i) == hash.to) {
                list.raise(i, 0);
                break;
            }
        }
    }
}

template <Side S>
std::uint8_t GenerateRecaptures(Position& pos, const SearchState& state, std::uint8_t speculativeStyle,
                                std::uint8_t square, std::uint8_t ply) {
    using T = SideTraits<S>;
    using Q = QuiescenceTraits<S>;
    const Board& b = pos.SearchBoard;
    PlySlots list(pos.Moves, ply);
    const int s = square;
    const PieceClassTable& pawn = IsPiece[T::Pawn];
    const PieceClassTable& knight = IsPiece[T::Knight];
    const PieceClassTable& bishop = IsPiece[T::Bishop];
    const PieceClassTable& rook = IsPiece[T::Rook];
    const PieceClassTable& queen = IsPiece[T::Queen];
    const PieceClassTable& king = IsPiece[T::King];

    // Not even winning the piece on the square reaches the bound: no list
    // (whatever attacks the square).
    const int margin =
        static_cast<int>(state.PlyBound[ply]) + Q::MarginSign * MarginPerStyle * speculativeStyle;
    const int reached = static_cast<int>(state.BestScore[ply]) - PieceValue[b[s]];
    if (Q::Beyond(margin, reached)) return NoMoves;

    // Every square that could hold an attacker (pawns, knights, the first
    // piece on each diagonal and line, the king); a candidate is kept when the
    // matching piece stands there.
    int n = 0;
    list.write(n, s + T::PawnAttackFrom1, s);
    n += pawn[b[s + T::PawnAttackFrom1]];
    list.write(n, s + T::PawnAttackFrom2, s);
    n += pawn[b[s + T::PawnAttackFrom2]];
    for (int d : KnightAttackOffsets) {
        const int from = s + Q::OffsetSign * d;
        list.write(n, from, s);
        n += knight[b[from]];
    }
    for (int d : DiagonalAttackRays) {
        const int step = Q::OffsetSign * d;
        int from = s + step;
        while (b[from] == Empty) from += step;
        list.write(n, from, s);
        n += bishop[b[from]] + queen[b[from]];
    }
    for (int d : StraightAttackRays) {
        const int step = Q::OffsetSign * d;
        int from = s + step;
        while (b[from] == Empty) from += step;
        list.write(n, from, s);
        n += rook[b[from]] + queen[b[from]];
    }
    for (int d : KingAttackOffsets) {
        const int from = s + Q::OffsetSign * d;
        list.write(n, from, s);
        n += king[b[from]];
    }

    // No attacker.
    if (n == 0) return NoMoves;

    // Queen promotions only.
    for (int i = 0; i < n; ++i) list.promotion(i) = T::DefaultPromotion;

    // Least valuable attacker first; equal values keep their holder.
    for (int a = 0; a < n - 1; ++a) {
        for (int z = a + 1; z < n; ++z) {
            if (Q::Cheaper(PieceValue[b[list.from(z)]], PieceValue[b[list.from(a)]])) list.exchange(a, z);
        }
    }
    return static_cast<std::uint8_t>(n - 1);
}

template std::uint8_t GenerateCaptures<Side::Top>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                  std::uint8_t);
template std::uint8_t GenerateCaptures<Side::Bottom>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                     std::uint8_t);
template std::uint8_t SelectQuiescenceMoves<Side::Top>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                       std::uint8_t, int);
template std::uint8_t SelectQuiescenceMoves<Side::Bottom>(Position&, const SearchState&, std::uint8_t,
                                                          std::uint8_t, std::uint8_t, int);
template std::uint8_t GenerateFilteredMoves<Side::Top>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                       std::uint8_t);
template std::uint8_t GenerateFilteredMoves<Side::Bottom>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                          std::uint8_t);
template void BuildQuiescenceList<Side::Top>(Position&, SearchState&, std::uint8_t);
template void BuildQuiescenceList<Side::Bottom>(Position&, SearchState&, std::uint8_t);
template std::uint8_t GenerateRecaptures<Side::Top>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                    std::uint8_t);
template std::uint8_t GenerateRecaptures<Side::Bottom>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                       std::uint8_t);

}  // namespace tarvolen
