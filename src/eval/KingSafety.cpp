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
        if (them.pawnCount[column] == 0) return -1;
        return HighestRelativeRow<Opposite(S)>(them, column) - 1;
    }
    // Exactly one own rook, or exactly two, all on the centre's side of the king.
    bool rooksBesideKing(const Wing& wing) const {
        auto inside = [&](int i) {
            const int c = me.rooks[i].column;
            return wing.rooksTowardLowerColumns ? c < kc : c > kc;
        };
        if (me.rookCount == 1) return inside(0);
        if (me.rookCount == 2) return inside(0) && inside(1);
        return false;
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
        for (const QueenHome& q : EnemyQueenAtHome)
            if (ownAt(q.square, SideTraits<Opposite(S)>::Queen)) t += q.term;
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

        for (int i = 0; i < them.knightCount; ++i) {
            const int ndc = std::abs(them.knights[i].column - kc), ndr = std::abs(them.knights[i].row - kr);
            if (ndc < 4 && ndr < 3) {
                t -= 1;
                if (ndc < 3) t -= 1;
            }
            if (ndr == 3 && ndc < 3) t -= 1;
        }
        for (int i = 0; i < them.bishopCount; ++i) {
            const int bdc = std::abs(them.bishops[i].column - kc), bdr = std::abs(them.bishops[i].row - kr);
            if (bdc < 4 && bdr < 4 && (bdc < 3 || bdr < 3)) t -= 1;
        }
        for (int i = 0; i < them.rookCount; ++i) {
            if (std::abs(them.rooks[i].column - kc) < 2) t -= 1;
            if (std::abs(them.rooks[i].row - kr) < 2) t -= 1;
        }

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

}  // namespace

template <Side S>
int KingSafety(const Board& board, const ScanRecord& record) {
    const KingView<S> view(board, record);
    return view.them.hasQueen ? view.againstQueen() : view.withoutQueen();
}

template int KingSafety<Side::Top>(const Board&, const ScanRecord&);
template int KingSafety<Side::Bottom>(const Board&, const ScanRecord&);

int KingSafetyBalance(const Board& board, const ScanRecord& record) {
    return KingSafety<Side::Top>(board, record) - KingSafety<Side::Bottom>(board, record);
}

}  // namespace tarvolen
