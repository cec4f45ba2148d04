// Trading down when ahead, and the endgame rules: driving the lone king,
// the bishop-and-knight mate, material that cannot win, the wrong rook-pawn
// bishop and opposite-coloured bishops.
#include <cstdlib>

#include "eval/EvalTables.h"
#include "eval/EvalTerms.h"

namespace tarvolen {

namespace {

// The score so far, material + positional x style, in 32 bits.
int Total(std::int16_t material, std::int16_t positional, int style) {
    return static_cast<int>(material) + static_cast<int>(positional) * style;
}

// Shade of a side's first bishop in scan order (the side has one).
int FirstBishopShade(const SideRecord& side) { return SquareShade[FirstIdx(side.bishops)]; }

struct Endgame {
    std::int16_t& material;
    std::int16_t& positional;
    int style;
    const ScanRecord& record;
    std::uint8_t currentPly;

    int total() const { return Total(material, positional, style); }

    // The winning side drives the lone king to the edge and
    // brings its own king closer; with bishop and knight, into a corner the
    // bishop can cover.
    template <Side S>
    void drive() {
        using V = EvalSide<S>;
        const SideRecord& me = record.side[V::Me];
        const SideRecord& them = record.side[V::Them];
        if (!(V::Sign * total() > 150) || them.hasQueen) return;
        const ColumnRow& lone = them.king;
        const ColumnRow& own = me.king;
        const int dc = std::abs(lone.column - own.column), dr = std::abs(lone.row - own.row);
        AddTo(positional, V::Sign * (4 * ((3 - CentreCloseness[lone.column]) + (3 - CentreCloseness[lone.row])) +
                                     2 * ((7 - dc) + (7 - dr))));
        if (me.menCount == 2 && me.bishopCount == 1 && me.knightCount == 1) {
            // d = 0 on the diagonal through squares 21 and 98, 7 in the
            // corners 28 and 91.
            const int d = std::abs(lone.column - lone.row);
            if (FirstBishopShade(me) == SquareShade[0])
                AddTo(positional, V::Sign * -(6 * d));
            else
                AddTo(positional, V::Sign * (6 * d - 42));
        }
    }

    // A side left with a single piece.
    template <Side S>
    void singlePiece() {
        using V = EvalSide<S>;
        const SideRecord& me = record.side[V::Me];
        const SideRecord& them = record.side[V::Them];
        if (me.menCount != 1) return;
        const int pull = V::Sign * (260 / style);
        if (me.rookCount == 1) {
            // Rook against rook and minor piece is hard to win.
            if (them.menCount == 2 && them.rookCount == 1 && (them.bishopCount == 1 || them.knightCount == 1) &&
                V::Sign * total() < -280)
                AddTo(positional, pull);
        } else if (me.knightCount == 1 || me.bishopCount == 1) {
            // A minor piece against two minor pieces holds often enough ...
            if (them.menCount == 2 && them.knightCount + them.bishopCount == 2 && V::Sign * total() < -280)
                AddTo(positional, pull);
            // ... and a lone minor piece can never win.
            if (V::Sign * total() > 0) {
                material = 0;
                positional = 0;
            }
        }
    }

    // Bishop and rook pawns whose promotion square the bishop
    // does not cover, with the defending king in time to reach the corner.
    template <Side S>
    void wrongBishop() {
        using V = EvalSide<S>;
        const SideRecord& me = record.side[V::Me];
        const SideRecord& them = record.side[V::Them];
        if (me.bishopCount != 1) return;
        for (const int c : {0, 7}) {
            const int pawns = PawnCountOn(me, c);
            if (me.menCount - pawns != 1 || !(V::Sign * total() > 280)) continue;
            const int promotionSquare = V::Sq(SquareAt(7, c));
            const int promotionShade = SquareShade[8 * RowOf(static_cast<Square>(promotionSquare)) + c];
            if (FirstBishopShade(me) == promotionShade || pawns == 0) continue;
            const int steps = 7 - HighestRelativeRow<S>(me, c);
            // One tempo more when the defending side is to move: the top side
            // moves at odd plies.
            const bool defenderToMove = (currentPly % 2 == 1) == (S == Side::Bottom);
            const int reach = steps + (defenderToMove ? 1 : 0);
            const int rowDistance = 7 - V::RelativeRow(them.king.row);
            const int columnDistance = std::abs(them.king.column - c);
            if (rowDistance <= reach && columnDistance <= reach) AddTo(positional, -V::Sign * (260 / style));
        }
    }

    // Opposite-coloured bishops and nothing else draw more often than
    // the pawns suggest.
    void oppositeBishops() {
        const SideRecord& top = record.side[0];
        const SideRecord& bottom = record.side[1];
        if (top.pieceUnits != 3 || bottom.pieceUnits != 3 || top.bishopCount != 1 || bottom.bishopCount != 1)
            return;
        if (FirstBishopShade(top) == FirstBishopShade(bottom)) return;
        const auto t = static_cast<std::int16_t>(total());
        if ((t > 0 && t <= 60) || (t >= -60 && t < 0))
            AddTo(positional, -((t / 3) / style));
        else if (t > 60)
            AddTo(positional, -(40 / style));
        else if (t < -60)
            AddTo(positional, 40 / style);
    }
};

}  // namespace

void BalanceAdjustment(std::int16_t material, std::int16_t& positional, int style, const ScanRecord& record) {
    const auto s = static_cast<std::int16_t>(Total(material, positional, style));
    const int top = record.side[0].pieceUnits;
    const int bottom = record.side[1].pieceUnits;
    int term = 0;
    if (s < -32000)
        term = 0;
    else if (s <= -371)
        term = -(21 - (2 * top) / 3);
    else if (s <= -251)
        term = -(15 - top / 2);
    else if (s <= -62)
        term = -(10 - top / 3);
    else if (s <= 61)
        term = 0;
    else if (s <= 250)
        term = 10 - bottom / 3;
    else if (s <= 370)
        term = 15 - bottom / 2;
    else if (s <= 32000)
        term = 21 - (2 * bottom) / 3;
    AddTo(positional, term);
}

void EndgameRules(std::int16_t& material, std::int16_t& positional, int style, const ScanRecord& record,
                  std::uint8_t currentPly) {
    Endgame rules{material, positional, style, record, currentPly};
    rules.drive<Side::Top>();
    rules.drive<Side::Bottom>();
    rules.singlePiece<Side::Top>();
    rules.wrongBishop<Side::Top>();
    rules.singlePiece<Side::Bottom>();
    rules.wrongBishop<Side::Bottom>();
    rules.oppositeBishops();
}

}  // namespace tarvolen
