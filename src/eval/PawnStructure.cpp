// Pawn structure and the pawn table that caches it by pawn configuration.
#include "eval/EvalTables.h"
#include "eval/EvalTerms.h"

namespace tarvolen {

namespace {

constexpr std::uint32_t PawnSlots = 200000;
constexpr std::uint32_t PawnLocks = 64000;

// A side's pawns column by column: how many, and their rows in ascending
// order.
struct PawnColumns {
    std::array<std::uint8_t, 8> count{};
    std::array<std::array<std::uint8_t, 8>, 8> rows{};  // [column][k]

    explicit PawnColumns(SquareSet pawns) {
        // Scan order visits each column's pawns row by row, so each column's
        // rows come out ascending.
        for (; pawns != 0; pawns = WithoutFirst(pawns)) {
            const int idx = FirstIdx(pawns);
            std::uint8_t& n = count[idx & 7];
            rows[idx & 7][n++] = static_cast<std::uint8_t>(idx >> 3);
        }
    }
    // Relative rows, in the frame of side S, of the highest and the lowest
    // pawn on a column that holds at least one.
    template <Side S>
    int highestRelativeRow(int column) const {
        return S == Side::Top ? rows[column][count[column] - 1] : 7 - rows[column][0];
    }
    template <Side S>
    int lowestRelativeRow(int column) const {
        return S == Side::Top ? rows[column][0] : 7 - rows[column][count[column] - 1];
    }
};

template <Side S>
struct PawnView {
    using V = EvalSide<S>;
    const Board& board;
    const PawnColumns& me;
    const PawnColumns& them;

    PawnView(const Board& b, const PawnColumns& mine, const PawnColumns& theirs) : board(b), me(mine), them(theirs) {}

    int pawnsOn(int topSquare) const { return board[V::Sq(topSquare)] == SideTraits<S>::Pawn ? 1 : 0; }
    bool hasPawns(int column) const { return column >= 0 && column <= 7 && me.count[column] > 0; }
    // Relative row of the k-th own pawn on a column counted from the most
    // advanced (k = 0).
    int relativeRowFromFront(int column, int k) const {
        const int n = me.count[column];
        return S == Side::Top ? me.rows[column][n - 1 - k] : 7 - me.rows[column][k];
    }

    // Pawns in and next to the centre.
    int centre() const {
        return 6 * (pawnsOn(54) + pawnsOn(55) + pawnsOn(64) + pawnsOn(65)) + 2 * (pawnsOn(44) + pawnsOn(45));
    }
    // The real c-pawn pushed one or two steps.
    int cPawn(std::uint8_t flipped) const {
        return flipped == 0 ? 2 * pawnsOn(53) + pawnsOn(43) : 2 * pawnsOn(56) + pawnsOn(46);
    }
    // Every group of adjacent occupied columns costs 2.
    int islands() const {
        int t = 0;
        for (int c = 0; c < 8; ++c)
            if (hasPawns(c) && !hasPawns(c - 1)) t -= 2;
        return t;
    }
    // Passed pawns: no enemy pawn ahead on the own or a neighbouring column.
    int passed() const {
        // The highest relative row (in this side's frame) of an enemy pawn
        // on or beside each column; -1 when there is none.
        std::array<int, 8> enemyFront{};
        for (int c = 0; c < 8; ++c) enemyFront[c] = them.count[c] > 0 ? them.template highestRelativeRow<S>(c) : -1;
        std::array<int, 8> stopper{};
        std::array<int, 8> passedCount{};
        for (int c = 0; c < 8; ++c) {
            int s = enemyFront[c];
            if (c > 0 && enemyFront[c - 1] > s) s = enemyFront[c - 1];
            if (c < 7 && enemyFront[c + 1] > s) s = enemyFront[c + 1];
            stopper[c] = s;
            for (int k = 0; k < me.count[c]; ++k)
                if (relativeRowFromFront(c, k) >= s) ++passedCount[c];
        }
        int t = 0;
        for (int c = 0; c < 8; ++c) {
            const bool supported = (c > 0 && passedCount[c - 1] > 0) || (c < 7 && passedCount[c + 1] > 0);
            int j = 0;
            for (int k = 0; k < me.count[c]; ++k) {
                const int rho = relativeRowFromFront(c, k);
                if (rho < stopper[c]) continue;
                ++j;
                t += supported ? ((8 * rho * rho) / 10 + 12) / j : (rho * rho + 2 * rho + 14) / (2 * j);
            }
        }
        return t;
    }
    // Columns 1..6: away from the centre, doubled, isolated, backward.
    int innerColumn(int c) const {
        const int n = me.count[c];
        if (n == 0) return 0;
        int t = -2 * n * (3 - CentreCloseness[c]);
        t -= 4 * n * (n - 1);
        if (!hasPawns(c - 1) && !hasPawns(c + 1)) t -= n;
        // Backward: neither neighbour column has an own pawn level with or
        // behind this one to cover its advance.
        for (int k = 0; k < n; ++k) {
            const int rho = relativeRowFromFront(c, k);
            if (unsupportedFrom(c - 1, rho) && unsupportedFrom(c + 1, rho)) t -= 2;
        }
        return t;
    }
    // The rook columns 0 and 7.
    int edgeColumn(int c, int neighbour) const {
        const int n = me.count[c];
        if (n == 0) return 0;
        int t = -7 * n;
        t -= 4 * n * (n - 1);
        if (!hasPawns(neighbour)) t -= n;
        for (int k = 0; k < n; ++k)
            if (unsupportedFrom(neighbour, relativeRowFromFront(c, k))) t -= 1;
        return t;
    }
    // The column has no own pawn, or its rearmost own pawn is ahead of rho.
    bool unsupportedFrom(int column, int rho) const {
        return !hasPawns(column) || me.template lowestRelativeRow<S>(column) > rho;
    }
};

// The same terms from the sets of pawns, for the top side's frame (row =
// relative row); the bottom side's are worked out on its sets turned upside
// down (Mirrored).
constexpr SquareSet Mirrored(SquareSet set) {
    set = ((set >> 8) & 0x00FF00FF00FF00FFULL) | ((set & 0x00FF00FF00FF00FFULL) << 8);
    set = ((set >> 16) & 0x0000FFFF0000FFFFULL) | ((set & 0x0000FFFF0000FFFFULL) << 16);
    return (set >> 32) | (set << 32);
}

// The columns holding a pawn of the set: bit c of a byte.
inline std::uint32_t ColumnsHolding(SquareSet set) {
    set |= set >> 32;
    set |= set >> 16;
    set |= set >> 8;
    return static_cast<std::uint32_t>(set & 0xFF);
}

// Bit c of a byte moved to the low bit of nibble c: adding the spread rows
// of a set counts its squares on each column side by side (at most 8 each).
inline constexpr std::array<std::uint32_t, 256> NibbleSpread = [] {
    std::array<std::uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < 8; ++c)
            if ((b >> c) & 1) t[b] |= 1u << (4 * c);
    return t;
}();

// A column's pawns: away from the centre (rook columns 7 each, the others
// 2 x (3 - closeness)) and doubled (4 n (n - 1)), by column and count.
inline constexpr std::array<std::array<std::int16_t, 9>, 8> ColumnShape = [] {
    std::array<std::array<std::int16_t, 9>, 8> t{};
    for (int c = 0; c < 8; ++c)
        for (int n = 0; n <= 8; ++n) {
            const int away = c == 0 || c == 7 ? 7 : 2 * (3 - CentreCloseness[c]);
            t[c][n] = static_cast<std::int16_t>(-away * n - 4 * n * (n - 1));
        }
    return t;
}();

int PawnTermsFromSets(SquareSet own, SquareSet enemy, std::uint8_t flipped) {
    constexpr SquareSet NotA = ~ColumnSet(0), NotH = ~ColumnSet(7);
    constexpr SquareSet RookColumns = ColumnSet(0) | ColumnSet(7);
    // Centre: d5 e5 d4 e4 of the top side (rows 3, 4, columns 3, 4) 6 each,
    // the squares in front of the home row's centre pawns (row 2) 2 each.
    int t = 6 * (BitsInByte[RowByte(own, 3) & 0x18] + BitsInByte[RowByte(own, 4) & 0x18]) +
            2 * BitsInByte[RowByte(own, 2) & 0x18];
    // The real c-pawn pushed two steps 2, one step 1.
    const int cColumn = flipped == 0 ? 2 : 5;
    t += 2 * static_cast<int>((own >> (24 + cColumn)) & 1) + static_cast<int>((own >> (16 + cColumn)) & 1);
    // Islands: every run of adjacent occupied columns -2.
    const std::uint32_t columns = ColumnsHolding(own);
    t -= 2 * BitsInByte[columns & ~(columns << 1) & 0xFF];
    // Passed pawns: no enemy pawn further up on the own or a neighbouring
    // column.  guard: the squares below an enemy pawn's square or its
    // neighbours, on all rows down to row 0.
    SquareSet guard = (enemy | ((enemy << 1) & NotA) | ((enemy >> 1) & NotH)) >> 8;
    guard |= guard >> 8;
    guard |= guard >> 16;
    guard |= guard >> 32;
    const SquareSet passed = own & ~guard;
    if (passed != 0) {
        // A passed pawn beside a column with a passed pawn is supported; the
        // j-th passed pawn of a column from the front earns a j-th.
        const std::uint32_t passedColumns = ColumnsHolding(passed);
        const std::uint32_t supported = (passedColumns << 1) | (passedColumns >> 1);
        std::array<int, 8> ahead{};
        for (SquareSet rest = passed; rest != 0;) {
            const int idx = LastIdx(rest);
            rest &= ~IdxBit(idx);
            const int c = idx & 7, rho = idx >> 3;
            const int j = ++ahead[c];
            t += (supported >> c) & 1 ? ((8 * rho * rho) / 10 + 12) / j : (rho * rho + 2 * rho + 14) / (2 * j);
        }
    }
    // Pawns per column, one nibble each.
    std::uint32_t counts = 0;
    for (int row = 0; row < 8; ++row) counts += NibbleSpread[RowByte(own, row)];
    // Isolated pawns (no own pawn on a neighbouring column) -1 each.
    const std::uint32_t isolated = columns & ~((columns << 1) | (columns >> 1));
    for (int c = 0; c < 8; ++c) {
        const int n = static_cast<int>((counts >> (4 * c)) & 0xF);
        t += ColumnShape[c][n] - n * static_cast<int>((isolated >> c) & 1);
    }
    // Backward pawns: no own pawn on a neighbouring column level with or
    // behind them.  covered: the squares level with or above an own pawn's
    // neighbours.  -2 each on the inner columns, -1 on the rook columns.
    SquareSet covered = ((own << 1) & NotA) | ((own >> 1) & NotH);
    covered |= covered << 8;
    covered |= covered << 16;
    covered |= covered << 32;
    const SquareSet backward = own & ~covered;
    using namespace squareset;
    const SquareSet nibbles = NibbleCounts(backward) + NibbleCounts(backward & ~RookColumns);
    t -= SumOfBytes((nibbles & Bytes) + ((nibbles >> 4) & Bytes));
    return t;
}

}  // namespace

std::int16_t PawnStructure(const Board&, const ScanRecord& record, std::uint8_t flipped) {
    const SquareSet top = record.side[0].pawns, bottom = record.side[1].pawns;
    // Every term is added, so wrapping the int sum once is the 16-bit sum.
    return static_cast<std::int16_t>(PawnTermsFromSets(top, bottom, flipped) -
                                     PawnTermsFromSets(Mirrored(bottom), Mirrored(top), flipped));
}

std::int16_t PawnStructureByColumns(const Board& board, const ScanRecord& record, std::uint8_t flipped) {
    const PawnColumns topPawns(record.side[0].pawns), bottomPawns(record.side[1].pawns);
    const PawnView<Side::Top> top(board, topPawns, bottomPawns);
    const PawnView<Side::Bottom> bottom(board, bottomPawns, topPawns);
    std::int16_t score = 0;
    AddTo(score, top.centre() - bottom.centre());
    AddTo(score, top.cPawn(flipped) - bottom.cPawn(flipped));
    AddTo(score, top.islands());
    AddTo(score, -bottom.islands());
    AddTo(score, top.passed());
    AddTo(score, -bottom.passed());
    for (int c = 1; c <= 6; ++c) {
        AddTo(score, top.innerColumn(c));
        AddTo(score, -bottom.innerColumn(c));
    }
    AddTo(score, top.edgeColumn(0, 1));
    AddTo(score, -bottom.edgeColumn(0, 1));
    AddTo(score, top.edgeColumn(7, 6));
    AddTo(score, -bottom.edgeColumn(7, 6));
    return score;
}

PawnKey PawnKeyOf(const ScanRecord& record) {
    PawnKey key;
    key.slot = record.pawnSum1 % PawnSlots;
    key.lock = static_cast<std::uint16_t>(record.pawnSum2 % PawnLocks);
    key.check = static_cast<std::uint8_t>((record.pawnSum2 / 2000) % 255);
    return key;
}

std::int16_t ProbePawnStructure(PawnTable& table, const Board& board, const ScanRecord& record,
                                std::uint8_t flipped) {
    if (!table.allocated()) return PawnStructure(board, record, flipped);
    const PawnKey key = PawnKeyOf(record);
    PawnEntry& entry = table.Entries[key.slot];
    if (entry.lock == key.lock && entry.check == key.check) return entry.score;
    const std::int16_t score = PawnStructure(board, record, flipped);
    table.Untouched = false;
    entry.lock = key.lock;
    entry.check = key.check;
    entry.score = score;
    return score;
}

}  // namespace tarvolen
