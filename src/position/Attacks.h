// Attack counts, check tests and the plausibility test of outside moves.
//
// The attack count is the engine's legality test (make a move, then ask
// whether the mover's king square is attacked) and the source of the check
// flags.  It is a sum of table lookups plus eight short ray walks, with no
// early exit: Border matches no table, so rays stop at the frame by themselves.
//
// The plausibility test vets moves that do not come from the generator (the
// hash table's move, the moves of a printed line): the geometry must fit the
// piece, but pins, castling rights and attacks are not examined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// Number of pieces of side S attacking square s (a playing square).
template <Side S>
inline std::uint8_t AttackCount(const Board& board, int s) {
    using T = SideTraits<S>;
    const PieceClassTable& pawn = IsPiece[T::Pawn];
    const PieceClassTable& knight = IsPiece[T::Knight];
    const PieceClassTable& bishop = IsPiece[T::Bishop];
    const PieceClassTable& rook = IsPiece[T::Rook];
    const PieceClassTable& queen = IsPiece[T::Queen];
    const PieceClassTable& king = IsPiece[T::King];
    int n = pawn[board[s + T::PawnAttackFrom1]] + pawn[board[s + T::PawnAttackFrom2]];
    n += knight[board[s - 21]] + knight[board[s - 19]] + knight[board[s - 8]] + knight[board[s + 12]] +
         knight[board[s + 21]] + knight[board[s + 19]] + knight[board[s + 8]] + knight[board[s - 12]];
    n += king[board[s - 11]] + king[board[s - 10]] + king[board[s - 9]] + king[board[s + 1]] +
         king[board[s + 11]] + king[board[s + 10]] + king[board[s + 9]] + king[board[s - 1]];
    for (int d : {-10, +1, +10, -1}) {
        int t = s + d;
        while (board[t] == Empty) t += d;
        n += rook[board[t]] + queen[board[t]];
    }
    for (int d : {-11, -9, +11, +9}) {
        int t = s + d;
        while (board[t] == Empty) t += d;
        n += bishop[board[t]] + queen[board[t]];
    }
    return static_cast<std::uint8_t>(n);
}

// 1 when side S attacks square s at all: what AttackCount<S>(board, s) != 0
// says, the men nearest the square asked first and the answer given at the
// first attacker found.
template <Side S>
inline std::uint8_t AttackedBy(const Board& board, int s) {
    using T = SideTraits<S>;
    if (board[s + T::PawnAttackFrom1] == T::Pawn || board[s + T::PawnAttackFrom2] == T::Pawn) return 1;
    const PieceClassTable& knight = IsPiece[T::Knight];
    const PieceClassTable& king = IsPiece[T::King];
    if ((knight[board[s - 21]] | knight[board[s - 19]] | knight[board[s - 8]] | knight[board[s + 12]] |
         knight[board[s + 21]] | knight[board[s + 19]] | knight[board[s + 8]] | knight[board[s - 12]]) != 0)
        return 1;
    if ((king[board[s - 11]] | king[board[s - 10]] | king[board[s - 9]] | king[board[s + 1]] | king[board[s + 11]] |
         king[board[s + 10]] | king[board[s + 9]] | king[board[s - 1]]) != 0)
        return 1;
    for (int d : {-10, +1, +10, -1}) {
        int t = s + d;
        while (board[t] == Empty) t += d;
        if (board[t] == T::Rook || board[t] == T::Queen) return 1;
    }
    for (int d : {-11, -9, +11, +9}) {
        int t = s + d;
        while (board[t] == Empty) t += d;
        if (board[t] == T::Bishop || board[t] == T::Queen) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Attacks along one line, for the search's check tests after a move.  The
// full count above looks at every line into a square; after a move only the
// lines through the squares the move changed can have changed, so the search
// asks about those alone.

namespace detail {
// Every difference of two cells of the board (0..120), so that no
// difference needs a range test.
constexpr int LineStepReach = BoardCells - 1;
constexpr std::array<std::int8_t, 2 * LineStepReach + 1> LineSteps = [] {
    std::array<std::int8_t, 2 * LineStepReach + 1> t{};
    for (const int step : {1, 9, 10, 11}) {
        for (int k = 1; k <= 7; ++k) {
            t[LineStepReach + k * step] = static_cast<std::int8_t>(step);
            t[LineStepReach - k * step] = static_cast<std::int8_t>(-step);
        }
    }
    return t;
}();
constexpr int StepReach = 11;
constexpr std::array<bool, 2 * StepReach + 1> DiagonalSteps = [] {
    std::array<bool, 2 * StepReach + 1> t{};
    for (const int step : {9, 11}) t[StepReach + step] = t[StepReach - step] = true;
    return t;
}();
}  // namespace detail

// The step (+-1, +-9, +-10, +-11) that leads from a playing square toward
// another 'delta' away when the two share a row, column or diagonal; 0 when
// no step does.  Each distance of up to seven steps belongs to one step
// alone, so an aligned pair always gets its own; an unaligned pair may get a
// step too (rows are ten cells apart: squares 28 and 35 differ by 7), which
// only sends a walk along a line that misses the other square.  'delta' is
// the difference of two cells of the board.
constexpr int LineStep(int delta) {
    assert(delta >= -detail::LineStepReach && delta <= detail::LineStepReach);
    return detail::LineSteps[delta + detail::LineStepReach];
}

// Steps between two squares: a diagonal one (as opposed to a row or
// column step; 'step' lies in -11..11), a knight's jump, a king's step.
constexpr bool IsDiagonalStep(int step) {
    assert(step >= -detail::StepReach && step <= detail::StepReach);
    return detail::DiagonalSteps[step + detail::StepReach];
}
constexpr bool IsKnightJump(int delta) {
    return delta == 21 || delta == -21 || delta == 19 || delta == -19 || delta == 12 || delta == -12 || delta == 8 ||
           delta == -8;
}
constexpr bool IsKingStep(int delta) {
    return delta == 1 || delta == -1 || delta == 9 || delta == -9 || delta == 10 || delta == -10 || delta == 11 ||
           delta == -11;
}

// 1 when the first man met walking from square s by 'step' is a slider of
// side S that moves along that line (a rook or queen on a row or column, a
// bishop or queen on a diagonal): the ray walk of AttackCount for one ray.
template <Side S>
inline std::uint8_t SliderAttacksAlong(const Board& board, int s, int step) {
    using T = SideTraits<S>;
    int t = s + step;
    while (board[t] == Empty) t += step;
    const PieceCode code = board[t];
    return (code == T::Queen || code == (IsDiagonalStep(step) ? T::Bishop : T::Rook)) ? 1 : 0;
}

// 1 when a slider of side S attacks square s along the line through square
// 'through' (when the two are aligned).
template <Side S>
inline std::uint8_t SliderAttacksThrough(const Board& board, int s, int through) {
    const int step = LineStep(through - s);
    return step != 0 ? SliderAttacksAlong<S>(board, s, step) : 0;
}

// 1 when the man of side S standing on 'at' attacks square s (a slider
// through whatever stands between counts only when nothing does).
template <Side S>
inline std::uint8_t ManAttacks(const Board& board, int at, int s) {
    using T = SideTraits<S>;
    const PieceCode code = board[at];
    const int delta = at - s;
    switch (code - T::Pawn) {
        case 0:
            return (delta == T::PawnAttackFrom1 || delta == T::PawnAttackFrom2) ? 1 : 0;
        case 1:
            return IsKnightJump(delta) ? 1 : 0;
        case 2:
        case 3:
        case 4:
            return SliderAttacksThrough<S>(board, s, at);
        case 5:
            return IsKingStep(delta) ? 1 : 0;
        default:
            return 0;
    }
}

// 1 when the move side S has just made from 'from' to 'to' attacks the
// enemy king on square 'king', which was not attacked before it (what the
// full count would say, AttackCount<S>(board, king) != 0).  Only the man on
// the to-square and the lines through the squares the move emptied can
// have changed: the from-square, and the square of a pawn taken en
// passant.  Castling moves a rook as well and takes the full count.
template <Side S>
inline std::uint8_t MoveGivesCheck(const Board& board, int king, int from, int to) {
    using T = SideTraits<S>;
    const PieceCode piece = board[to];
    if (piece == T::King && (to - from == 2 || from - to == 2)) return AttackCount<S>(board, king) != 0 ? 1 : 0;
    if (ManAttacks<S>(board, to, king) != 0 || SliderAttacksThrough<S>(board, king, from) != 0) return 1;
    if (piece == T::Pawn && (to - from == T::CaptureFirst || to - from == T::CaptureSecond))
        return SliderAttacksThrough<S>(board, king, to - T::Forward);
    return 0;
}

// The squares of the men of side S that attack square s: the first two in
// the order of the full count, and how many there are in all.  No position
// of a game has a king attacked by more than two men; a count above two
// tells the caller to take the full count instead.
struct AttackerSquares {
    std::uint8_t count = 0;
    std::array<std::uint8_t, 2> square{};
};

template <Side S>
inline AttackerSquares AttackersOf(const Board& board, int s) {
    using T = SideTraits<S>;
    AttackerSquares found;
    auto note = [&](int at) {
        if (found.count < 2) found.square[found.count] = static_cast<std::uint8_t>(at);
        ++found.count;
    };
    for (int d : {T::PawnAttackFrom1, T::PawnAttackFrom2})
        if (board[s + d] == T::Pawn) note(s + d);
    for (int d : {-21, -19, -8, +12, +21, +19, +8, -12})
        if (board[s + d] == T::Knight) note(s + d);
    for (int d : {-11, -10, -9, +1, +11, +10, +9, -1})
        if (board[s + d] == T::King) note(s + d);
    for (int d : {-10, +1, +10, -1, -11, -9, +11, +9})
        if (SliderAttacksAlong<S>(board, s, d) != 0) {
            int t = s + d;
            while (board[t] == Empty) t += d;
            note(t);
        }
    return found;
}

// 1 when side S attacks the king on square 'king' after the king's side has
// moved a man other than the king from 'from' to 'to', given the men of S
// that attacked the king before the move (at most two, as AttackersOf lists
// them); what the full count would say, AttackCount<S>(board, king) != 0.
// 'passed' is the square behind the to-square of a pawn's diagonal step (it
// may have been emptied by en passant), 0 for other moves.
//
// An attacker keeps its attack unless it was taken (its square no longer
// holds a man of S) or, a slider, the moved man now stands between it and
// the king (the squares between were empty before the move).  New attacks
// can only come along the lines through the squares the move emptied.
template <Side S>
inline std::uint8_t AttackedAfterMove(const Board& board, int king, const AttackerSquares& before, int from, int passed) {
    using T = SideTraits<S>;
    assert(before.count <= 2);
    for (int i = 0; i < before.count; ++i) {
        const int at = before.square[i];
        const PieceCode code = board[at];
        if (T::Own[code] == 0) continue;  // taken
        if (code == T::Bishop || code == T::Rook || code == T::Queen) {
            // The squares between king and slider are king + k x step for
            // 0 < k < distance; the moved man on one of them blocks the line.
            const int step = LineStep(at - king);
            bool blocked = false;
            for (int t = king + step; t != at; t += step) blocked = blocked || board[t] != Empty;
            if (blocked) continue;
        }
        return 1;
    }
    if (SliderAttacksThrough<S>(board, king, from) != 0) return 1;
    return passed != 0 ? SliderAttacksThrough<S>(board, king, passed) : 0;
}

inline std::uint8_t TopAttackCount(const Board& board, int s) { return AttackCount<Side::Top>(board, s); }
inline std::uint8_t BottomAttackCount(const Board& board, int s) { return AttackCount<Side::Bottom>(board, s); }

// Square of side S's king on the board, or 0 when it has none.
template <Side S>
inline int FindKing(const Board& board) {
    for (int s = 21; s <= 98; ++s)
        if (board[s] == SideTraits<S>::King) return s;
    return 0;
}

// 1 when side S's king is attacked by the other side, or when it has no king.
template <Side S>
inline std::uint8_t KingInCheck(const Board& board) {
    const int k = FindKing<S>(board);
    if (k < 21) return 1;
    return AttackCount<Opposite(S)>(board, k) != 0 ? 1 : 0;
}

inline std::uint8_t TopKingInCheck(const Board& board) { return KingInCheck<Side::Top>(board); }
inline std::uint8_t BottomKingInCheck(const Board& board) { return KingInCheck<Side::Bottom>(board); }

namespace detail {
// 1 when one of the rays from 'from' in the given directions reaches 'to':
// each walk steps while the square it has just reached is Empty, and the
// first occupied square is compared as well.
template <std::size_t N>
inline std::uint8_t RayReaches(const Board& board, int from, int to, const std::array<int, N>& rays) {
    for (int d : rays) {
        int t = from + d;
        while (true) {
            if (t == to) return 1;
            if (board[t] != Empty) break;
            t += d;
        }
    }
    return 0;
}
}  // namespace detail

// 1 when (from, to) is a plausible move of side S on SearchBoard, with the
// en-passant column of the current ply.
template <Side S>
inline std::uint8_t IsValidMove(const Position& pos, int from, int to) {
    using T = SideTraits<S>;
    if (from < 0 || from >= BoardCells || to < 0 || to >= BoardCells) return 0;
    const Board& board = pos.SearchBoard;
    const PieceCode piece = board[from];
    if (T::Own[piece] == 0 || T::Target[board[to]] == 0) return 0;
    const int d = to - from;
    // Rays on the side of 'from' that 'to' lies on.
    constexpr std::array<int, 2> diagonalUp{+11, +9}, diagonalDown{-11, -9};
    constexpr std::array<int, 2> straightUp{+10, +1}, straightDown{-10, -1};
    constexpr std::array<int, 4> allUp{+11, +9, +10, +1}, allDown{-11, -9, -10, -1};
    switch (piece - T::Pawn) {
        case 0: {  // pawn; distances counted in its own direction of travel
            const int forward = d * (T::Forward / 10);
            if (forward == 10) return board[to] == Empty ? 1 : 0;
            if (forward == 20)
                return (T::OnDoubleStepRow(from) && board[to] == Empty && board[from + T::Forward] == Empty) ? 1 : 0;
            if (forward == 9 || forward == 11) {
                if (T::Enemy[board[to]]) return 1;
                return (board[to] == Empty && ColumnOf(static_cast<Square>(to)) == pos.EpFile[pos.CurrentPly] &&
                        T::OnEnPassantRow(from))
                           ? 1
                           : 0;
            }
            return 0;
        }
        case 1:  // knight
            return (d == -21 || d == -19 || d == -12 || d == -8 || d == 8 || d == 12 || d == 19 || d == 21) ? 1 : 0;
        case 2:  // bishop
            return to > from ? detail::RayReaches(board, from, to, diagonalUp)
                             : detail::RayReaches(board, from, to, diagonalDown);
        case 3:  // rook
            return to > from ? detail::RayReaches(board, from, to, straightUp)
                             : detail::RayReaches(board, from, to, straightDown);
        case 4:  // queen
            return to > from ? detail::RayReaches(board, from, to, allUp)
                             : detail::RayReaches(board, from, to, allDown);
        default: {  // king; two columns only from its home square (castling)
            const int a = d < 0 ? -d : d;
            if (a == 1 || a == 9 || a == 10 || a == 11) return 1;
            return (a == 2 && from == T::KingHome(pos.Flipped)) ? 1 : 0;
        }
    }
}

inline std::uint8_t IsValidTopMove(const Position& pos, int from, int to) {
    return IsValidMove<Side::Top>(pos, from, to);
}
inline std::uint8_t IsValidBottomMove(const Position& pos, int from, int to) {
    return IsValidMove<Side::Bottom>(pos, from, to);
}

}  // namespace tarvolen
