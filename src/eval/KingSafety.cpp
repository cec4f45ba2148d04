// King safety: the enemy's attackers near the king, and the pawn shelter of
// a castled king while the enemy keeps enough material to attack it.
#include <cstdlib>

#include "eval/EvalTables.h"
#include "eval/EvalTerms.h"

namespace tarvolen {

namespace {

struct QueenHome {
    int square;  // named for the top king, i.e. on the bottom side's back rows
    int term;
};
// An enemy queen still at home, on its back rows, is no danger yet.
constexpr std::array<QueenHome, 10> EnemyQueenAtHome{{
    {91, 3}, {92, 5}, {93, 5}, {96, 5}, {97, 5}, {98, 3}, {81, 2}, {71, 1}, {88, 2}, {78, 1},
}};

constexpr int IdxOfSquare(int square) { return 8 * RowOf(static_cast<Square>(square)) + ColumnOf(static_cast<Square>(square)); }

// The same by square set, for the king of side S: the squares and each one's term.
struct QueenHomes {
    SquareSet squares = 0;
    std::array<std::int8_t, 64> term{};
};
template <Side S>
constexpr QueenHomes QueenHomesFor() {
    QueenHomes h;
    for (const QueenHome& q : EnemyQueenAtHome) {
        const int idx = IdxOfSquare(EvalSide<S>::Sq(q.square));
        h.squares |= IdxBit(idx);
        h.term[idx] = static_cast<std::int8_t>(q.term);
    }
    return h;
}
template <Side S>
inline constexpr QueenHomes EnemyQueenHomes = QueenHomesFor<S>();

// Enemy pieces near the king, by the king's square: each enemy knight,
// bishop or rook in a zone costs 1 (a knight close on both lines 2).
struct KingZones {
    std::array<SquareSet, 64> knight{};       // columns 3 away at most and rows 2, or rows 3 and columns 2
    std::array<SquareSet, 64> knightClose{};  // columns and rows 2 away at most
    std::array<SquareSet, 64> bishop{};       // both 3 away at most, one of them 2
    std::array<SquareSet, 8> rookColumns{};   // the king's column and its neighbours
    std::array<SquareSet, 8> rookRows{};      // the king's row and its neighbours
};
inline constexpr KingZones Zones = [] {
    KingZones z;
    for (int king = 0; king < 64; ++king) {
        const int kr = king / 8, kc = king % 8;
        for (int idx = 0; idx < 64; ++idx) {
            const int dr = std::abs(idx / 8 - kr), dc = std::abs(idx % 8 - kc);
            if ((dc < 4 && dr < 3) || (dr == 3 && dc < 3)) z.knight[king] |= IdxBit(idx);
            if (dc < 3 && dr < 3) z.knightClose[king] |= IdxBit(idx);
            if (dc < 4 && dr < 4 && (dc < 3 || dr < 3)) z.bishop[king] |= IdxBit(idx);
        }
    }
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 8; ++i)
            if (std::abs(i - k) < 2) {
                z.rookColumns[k] |= ColumnSet(i);
                z.rookRows[k] |= RowSet(i);
            }
    return z;
}();

// KingZoneAttackers (EvalTerms.h), inlined into the king view.
inline int ZoneAttackers(const SideRecord& enemy, ColumnRow king) {
    // Knights, bishops and rooks stand on different squares, so the five
    // zone counts add up as two unions: every attacker in its wide zone
    // once, and the close knights and the rooks on the king's rows once
    // more.  Per nibble at most 4 + 4, per byte 16, in all 128.
    const int idx = IdxOf(king);
    const SquareSet once = (enemy.knights & Zones.knight[idx]) | (enemy.bishops & Zones.bishop[idx]) |
                           (enemy.rooks & Zones.rookColumns[king.column]);
    const SquareSet again = (enemy.knights & Zones.knightClose[idx]) | (enemy.rooks & Zones.rookRows[king.row]);
    using namespace squareset;
    const SquareSet nibbles = NibbleCounts(once) + NibbleCounts(again);
    return SumOfBytes((nibbles & Bytes) + ((nibbles >> 4) & Bytes));
}

// The columns below (or above) a column.
constexpr SquareSet ColumnsBelow(int column) { return ColumnA * ((1u << column) - 1u); }
constexpr SquareSet ColumnsAbove(int column) { return ColumnA * ((0xFFu << (column + 1)) & 0xFFu); }

// One wing's shelter terms.  The right wing (king on columns 5..7) and the
// left wing (columns 0..2) are mirror images across the board's middle.
struct Wing {
    int outerColumn, innerColumn, thirdColumn;  // 7, 6, 5 or 0, 1, 2
    int corner;                                 // the back-row corner: 28 or 21
    int shieldNear, shieldCorner;               // pawn squares: 37, 38 or 32, 31
    bool rooksTowardLowerColumns;               // rooks between king and centre
};
constexpr Wing RightWing{7, 6, 5, 28, 37, 38, true};
constexpr Wing LeftWing{0, 1, 2, 21, 32, 31, false};

template <Side S>
struct KingView {
    using V = EvalSide<S>;
    using Enemy = EvalSide<Opposite(S)>;

    const Board& board;
    const SideRecord& me;
    const SideRecord& them;
    int kc, kr;

    KingView(const Board& b, const ScanRecord& record)
        : board(b), me(record.side[V::Me]), them(record.side[V::Them]), kc(me.king.column), kr(me.king.row) {}

    // Neither the square on relative row 1 nor the one on relative row 2 of
    // the column holds an own pawn.
    int gap(int column) const {
        return board[V::Sq(SquareAt(1, column))] != SideTraits<S>::Pawn &&
                       board[V::Sq(SquareAt(2, column))] != SideTraits<S>::Pawn
                   ? 1
                   : 0;
    }
    // Steps the enemy's most advanced pawn on the column has made; -1 when
    // the column holds no enemy pawn (no term then).
    int enemyAdvance(int column) const {
        if (PawnsOn(them, column) == 0) return -1;
        return HighestRelativeRow<Opposite(S)>(them, column) - 1;
    }
    // Exactly one own rook, or exactly two, all on the centre's side of the king.
    bool rooksBesideKing(const Wing& wing) const {
        if (me.rookCount != 1 && me.rookCount != 2) return false;
        const SquareSet inside = wing.rooksTowardLowerColumns ? ColumnsBelow(kc) : ColumnsAbove(kc);
        return (me.rooks & ~inside) == 0;
    }
    bool ownAt(int topSquare, PieceCode code) const { return board[V::Sq(topSquare)] == code; }

    // The shelter while the enemy has its queen and more.
    int shelterAgainstQueen(const Wing& wing, int h) const {
        int t = -(h * gap(wing.outerColumn) + h * gap(wing.innerColumn) + 3 * gap(wing.thirdColumn) +
                  7 * (ownAt(wing.corner, SideTraits<S>::King) ? 1 : 0));
        if (!ownAt(wing.shieldNear, SideTraits<S>::Pawn)) t -= 6;
        if (!ownAt(wing.shieldCorner, SideTraits<S>::Pawn)) t -= 5;
        if (ownAt(wing.shieldNear, SideTraits<S>::Bishop)) t += 4;
        if (rooksBesideKing(wing)) t += 7;
        // Enemy pawns storming the wing: the outer two columns fully, the third by half.
        for (const int c : {wing.thirdColumn, wing.innerColumn, wing.outerColumn}) {
            const int advance = enemyAdvance(c);
            if (advance < 0) continue;
            t -= c == wing.thirdColumn ? advance / 2 : advance;
        }
        return t;
    }

    // The shelter against an enemy without queen but with much material.
    int shelterWithoutQueen(const Wing& wing) const {
        int t = -(2 * gap(wing.innerColumn) + 2 * gap(wing.outerColumn) +
                  (ownAt(wing.corner, SideTraits<S>::King) ? 1 : 0));
        if (rooksBesideKing(wing)) t += 1;
        for (const int c : {wing.thirdColumn, wing.innerColumn, wing.outerColumn}) {
            const int advance = enemyAdvance(c);
            if (advance >= 0) t -= advance / 3;
        }
        return t;
    }

    int againstQueen() const {
        int t = 0;
        for (SquareSet home = them.queens & EnemyQueenHomes<S>.squares; home != 0; home = WithoutFirst(home))
            t += EnemyQueenHomes<S>.term[FirstIdx(home)];
        const int qc = them.queen.column, qr = them.queen.row;
        if (qc == 0) t += 3;
        if (qc == 7) t += 3;

        const int dc = std::abs(qc - kc), dr = std::abs(qr - kr);
        if (dc < 2) t -= 1;
        if (dr < 2) t -= 1;
        if (std::abs(dc - dr) < 2) t -= 1;
        if (dc < 4 && dr < 4) t -= 1;

        // The queen on the other wing is less of a threat, except on column 2
        // (or 5) of its own second row (row 6 seen from this king's side).
        const int queenSecondRow = V::RelativeRow(6);
        if (kc > 3 && qc < 3 && !(qc == 2 && qr == queenSecondRow)) t += 2;
        if (kc <= 3 && qc > 4 && !(qc == 5 && qr == queenSecondRow)) t += 2;

        t -= ZoneAttackers(them, me.king);
        if (them.pieceUnits > 11) {
            const int h = (2 * them.pieceUnits) / 3;
            t -= 6 * (CentreCloseness[kc] + CentreCloseness[kr]);
            if (kc > 4) t += shelterAgainstQueen(RightWing, h);
            if (kc < 3) t += shelterAgainstQueen(LeftWing, h);
        }
        return t;
    }

    int withoutQueen() const {
        if (them.pieceUnits <= 13) return CentreCloseness[kc] + CentreCloseness[kr];  // to the centre
        int t = -(CentreCloseness[kc] + CentreCloseness[kr]);
        if (kc > 4) t += shelterWithoutQueen(RightWing);
        if (kc < 3) t += shelterWithoutQueen(LeftWing);
        return t;
    }
};

template <Side S>
inline int KingSafetyOf(const Board& board, const ScanRecord& record) {
    const KingView<S> view(board, record);
    return view.them.hasQueen ? view.againstQueen() : view.withoutQueen();
}

}  // namespace

int KingZoneAttackers(const SideRecord& enemy, ColumnRow king) { return ZoneAttackers(enemy, king); }

template <Side S>
int KingSafety(const Board& board, const ScanRecord& record) {
    return KingSafetyOf<S>(board, record);
}

template int KingSafety<Side::Top>(const Board&, const ScanRecord&);
template int KingSafety<Side::Bottom>(const Board&, const ScanRecord&);

int KingSafetyBalance(const Board& board, const ScanRecord& record) {
    return KingSafetyOf<Side::Top>(board, record) - KingSafetyOf<Side::Bottom>(board, record);
}

}  // namespace tarvolen
