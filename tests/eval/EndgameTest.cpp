// Balance adjustment and endgame rules, worked out by hand, and the order in
// which Evaluate runs its blocks (the development and endgame gates).
// W = style; T = material + positional x W.  KT, KB = top and bottom king
// (column, row).  Board as set up: a8 = 21, h1 = 98, lower case is the top side.
#include <gtest/gtest.h>

#include "eval/EvalTables.h"
#include "eval/EvalFixture.h"

namespace tarvolen::testing {
namespace {

TEST(EvalBalance, TradingWhenAheadByScoreBands) {
    struct Case {
        int material, positional, style, topUnits, bottomUnits;
        int expected;  // positional afterwards
    };
    const Case cases[] = {
        {61, 0, 2, 0, 12, 0},            // inside -61..61
        {62, 0, 2, 0, 12, 6},            // 10 - 12 / 3
        {50, 6, 2, 0, 12, 12},           // S = 50 + 12 = 62: 6 + 6
        {250, 0, 2, 0, 12, 6},
        {251, 0, 2, 0, 12, 9},           // 15 - 12 / 2
        {370, 0, 2, 0, 12, 9},
        {371, 0, 2, 0, 12, 13},          // 21 - 24 / 3
        {32000, 0, 2, 0, 12, 13},
        {32001, 0, 2, 0, 12, 0},         // above 32000
        {-61, 0, 2, 7, 0, 0},
        {-62, 0, 2, 7, 0, -8},           // -(10 - 7 / 3)
        {-250, 0, 2, 7, 0, -8},
        {-251, 0, 2, 7, 0, -12},         // -(15 - 7 / 2)
        {-370, 0, 2, 7, 0, -12},
        {-371, 0, 2, 7, 0, -17},         // -(21 - 14 / 3)
        {-32000, 0, 2, 7, 0, -17},
        {-32001, 0, 2, 7, 0, 0},         // below -32000
        {500, 0, 2, 0, 0, 21},           // nothing left to trade against
        {-500, 0, 2, 39, 0, 5},          // -(21 - 78 / 3) = +5
        {100, 10, 6, 0, 9, 17},          // S = 160: 10 - 3
        // T = 30000 + 4000 = 34000, taken as 16 bits: -31536: -(21 - 0).
        {30000, 2000, 2, 0, 0, 1979},
        // T = 32800 as 16 bits: -32736, below -32000: nothing.
        {32000, 400, 2, 0, 0, 400},
    };
    for (const Case& c : cases) {
        ScanRecord record{};
        record.side[0].pieceUnits = static_cast<std::int16_t>(c.topUnits);
        record.side[1].pieceUnits = static_cast<std::int16_t>(c.bottomUnits);
        auto positional = static_cast<std::int16_t>(c.positional);
        BalanceAdjustment(static_cast<std::int16_t>(c.material), positional, c.style, record);
        EXPECT_EQ(positional, c.expected) << "material " << c.material << " positional " << c.positional;
    }
}

struct EndgameCase {
    const char* fen;
    int style;
    int ply;
    int material;    // in
    int positional;  // in
    int materialOut;
    int positionalOut;
};

void CheckEndgame(const EndgameCase& c) {
    EvalBoard b;
    ASSERT_TRUE(b.set(c.fen));
    const ScanRecord record = b.scan();
    auto material = static_cast<std::int16_t>(c.material);
    auto positional = static_cast<std::int16_t>(c.positional);
    EndgameRules(material, positional, c.style, record, static_cast<std::uint8_t>(c.ply));
    EXPECT_EQ(material, c.materialOut) << c.fen << " style " << c.style << " ply " << c.ply;
    EXPECT_EQ(positional, c.positionalOut) << c.fen << " style " << c.style << " ply " << c.ply;
}

TEST(EvalEndgame, DrivingTheLoneKingAndBishopWithKnight) {
    const EndgameCase cases[] = {
        // KB vs K: the drive adds 26 (KB e1: 4 x (0 + 3); kings 2 x (7 + 0)),
        // then the lone minor piece with T > 0: both accumulators 0.
        {"4k3/8/8/8/8/2b5/8/4K3 b - - 0 1", 2, 1, 310, 0, 0, 0},
        // KBN vs K, KB a1 (0,7), KT b3 (1,5), bishop d5 on the shade of 21:
        // 4 x (3 + 3) + 2 x (6 + 5) = 46; d = |0 - 7| = 7: -42.
        {"8/8/8/3b4/2n5/1k6/8/K7 b - - 0 1", 2, 1, 615, 0, 615, 4},
        // Bishop on e5, the other shade: + 6 x 7 - 42 = 0.
        {"8/8/8/4b3/2n5/1k6/8/K7 b - - 0 1", 2, 1, 615, 0, 615, 46},
        // KB h1 (7,7): d = 0; 4 x (3 + 3) + 2 x (1 + 5) = 36.
        {"8/8/8/3b4/2n5/1k6/8/7K b - - 0 1", 2, 1, 615, 0, 615, 36},
        // Bottom winning with bishop c1 (not the shade of 21) and knight, against
        // a lone top knight: the drive -(12 + 14), d = |4 - 0| = 4: +(42 - 24);
        // lone piece: two minor pieces and T = -326 < -280: +130; T < 0 stays.
        {"1n2k3/8/8/8/8/8/8/2B1K1N1 b - - 0 1", 2, 1, -310, 0, -310, 122},
        // A lone knight ahead of a pawn: the drive +26, then zeroed.
        {"1n2k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 2, 1, 205, 0, 0, 0},
        // A lone bishop behind a rook: the drive -26, nothing else.
        {"2b1k3/8/8/8/8/8/8/4K2R b - - 0 1", 2, 1, -170, 0, -170, -26},
    };
    for (const EndgameCase& c : cases) CheckEndgame(c);
}

TEST(EvalEndgame, RookAgainstRookAndMinorPiece) {
    // KR vs KRN: the drive -(12 + 14); T below -280: +260 / W.
    const EndgameCase cases[] = {
        {"r3k3/8/8/8/8/8/8/1N2K2R b - - 0 1", 2, 1, -305, 0, -305, 104},  // T -357: +130
        {"r3k3/8/8/8/8/8/8/1N2K2R b - - 0 1", 4, 1, -305, 0, -305, 39},   // T -409: +65
        {"r3k3/8/8/8/8/8/8/1N2K2R b - - 0 1", 6, 1, -305, 0, -305, 17},   // T -461: +43
        // Not below -280 (T = -200 - 52): only the drive.
        {"r3k3/8/8/8/8/8/8/1N2K2R b - - 0 1", 2, 1, -200, 0, -200, -26},
    };
    for (const EndgameCase& c : cases) CheckEndgame(c);
}

TEST(EvalEndgame, WrongBishopWithARookPawn) {
    const EndgameCase cases[] = {
        // Top B c8 (shade 0) + a3 (row 5: 2 steps); 91 has shade 1.  The drive:
        // KB a1: 24, kings dc 4 dr 7: 6 -> 30; wrong bishop, KB a1 within 2: -130.
        {"2b1k3/8/8/8/8/p7/8/K7 b - - 0 1", 2, 1, 410, 0, 410, -100},
        // KB h1 far away: the drive only: 24 + 2 x (4 + 0).
        {"2b1k3/8/8/8/8/p7/8/7K b - - 0 1", 2, 1, 410, 0, 410, 32},
        // Bishop d8 on the promotion square's shade: the drive only.
        {"3bk3/8/8/8/8/p7/8/K7 b - - 0 1", 2, 1, 410, 0, 410, 30},
        // KB d1, 3 columns away: 12 + 12 from the drive; at an odd ply (top to
        // move) the reach is 2: nothing; at an even ply it is 3: -130.
        {"2b1k3/8/8/8/8/p7/8/3K4 b - - 0 1", 2, 1, 410, 0, 410, 24},
        {"2b1k3/8/8/8/8/p7/8/3K4 b - - 0 1", 2, 2, 410, 0, 410, -106},
        // Bottom B f1 (shade 0) + h6 (2 steps); 28 has shade 1.  The drive:
        // KT h8: 24, kings 2 x (4 + 0): -32; wrong bishop with KT h8: +130.
        {"7k/8/7P/8/8/8/8/4KB2 w - - 0 1", 2, 2, -410, 0, -410, 98},
        // KT e8, 3 columns away: the drive -26; at an even ply the bottom side
        // is to move, the reach is 2: nothing; at an odd ply the defending
        // top side is to move, the reach is 3: +130.
        {"4k3/8/7P/8/8/8/8/4KB2 w - - 0 1", 2, 2, -410, 0, -410, -26},
        {"4k3/8/7P/8/8/8/8/4KB2 w - - 0 1", 2, 1, -410, 0, -410, 104},
    };
    for (const EndgameCase& c : cases) CheckEndgame(c);
}

TEST(EvalEndgame, OppositeColouredBishops) {
    // Top B c8 (shade 0) + e7, bottom B c1 (shade 1) + e2: units 3 and 3.
    const char* opposite = "2b1k3/4p3/8/8/8/8/4P3/2B1K3 b - - 0 1";
    const EndgameCase cases[] = {
        {opposite, 2, 1, 45, 0, 45, -7},     // (45 / 3) / 2 = 7
        {opposite, 2, 1, 0, 20, 0, 14},      // T = 40: (13) / 2 = 6
        {opposite, 2, 1, 60, 0, 60, -10},    // 20 / 2
        {opposite, 2, 1, 61, 0, 61, -20},    // above 60: 40 / 2
        {opposite, 6, 1, 61, 0, 61, -6},     // 40 / 6
        {opposite, 2, 1, -45, 0, -45, 7},    // (-15) / 2 = -7, subtracted
        {opposite, 2, 1, -61, 0, -61, 20},
        {opposite, 2, 1, 0, 0, 0, 0},        // T = 0: nothing
        // T = 200: the drive first (+26: KB e1 12, kings 14), then T = 252: -20.
        {opposite, 2, 1, 200, 0, 200, 6},
        // Bishops on the same shade (f1 has shade 0): nothing.
        {"2b1k3/4p3/8/8/8/8/4P3/4KB2 b - - 0 1", 2, 1, 45, 0, 45, 0},
    };
    for (const EndgameCase& c : cases) CheckEndgame(c);
}

// Evaluate's order, restated from the blocks: full scan, mobility, rooks,
// development (both sides above 8 units), kings, pawns, balance, then the
// endgame rules below 11 men.
std::int16_t ByBlocks(EvalBoard& b, bool development, bool endgame) {
    const int style = b.e.settings.SpeculativeStyle;
    const Board& board = b.board();
    std::int16_t material = MaterialBalance(b.e.game.position());
    std::int16_t positional = 0;
    ScanRecord r;
    ScanFull(board, r, positional);
    AddTo(material, (r.mobility * style) / 2);
    AddTo(positional, RookPlacement(r));
    if (development) AddTo(positional, Development(board, b.e.game.position().Flipped));
    AddTo(positional, KingSafetyBalance(board, r));
    AddTo(positional, PawnStructure(board, r, b.e.game.position().Flipped));
    BalanceAdjustment(material, positional, style, r);
    if (endgame) EndgameRules(material, positional, style, r, b.e.game.position().CurrentPly);
    const auto total = static_cast<std::int16_t>(material + positional * style);
    return total == 0 ? static_cast<std::int16_t>(-1) : total;
}

TEST(EvalOrder, DevelopmentAndEndgameGates) {
    enum class Gate { Development, Endgame };
    struct Case {
        const char* fen;
        Gate shown;        // the gate these rows are about
        bool development;  // both sides have more than 8 units
        bool endgame;      // fewer than 11 men besides the kings
    };
    const Case cases[] = {
        // Top Q R 4 pawns, bottom 5 pawns: exactly 11 men, no endgame rules.
        {"r2qk3/pppp4/8/8/8/8/PPPPP3/4K3 b - - 0 1", Gate::Endgame, false, false},
        // One bottom pawn fewer: 10 men, the endgame rules apply.
        {"r2qk3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1", Gate::Endgame, false, true},
        // Top Q + N (12 units) with e7 blocked by the knight, bottom Q (9).
        {"3qk3/4p3/4n3/8/8/8/8/3QK3 b - - 0 1", Gate::Development, true, true},
        // Bottom R + B (8 units): no development terms.
        {"3qk3/4p3/4n3/8/8/8/8/2BRK3 b - - 0 1", Gate::Development, false, true},
    };
    for (const Case& c : cases) {
        EvalBoard b;
        ASSERT_TRUE(b.set(c.fen));
        // The gate makes a difference in the position.
        if (c.shown == Gate::Development)
            ASSERT_NE(ByBlocks(b, true, c.endgame), ByBlocks(b, false, c.endgame)) << c.fen;
        else
            ASSERT_NE(ByBlocks(b, c.development, true), ByBlocks(b, c.development, false)) << c.fen;
        EXPECT_EQ(b.evaluate(), ByBlocks(b, c.development, c.endgame)) << c.fen;
    }
}

}  // namespace
}  // namespace tarvolen::testing
