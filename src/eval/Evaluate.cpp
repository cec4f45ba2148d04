// The evaluation's framework: material and the lazy exit, the square scan
// with its piece-square terms and mobility, the order of the rule blocks and
// the final combination.
#include "eval/Evaluate.h"

#include <bit>
#include <cassert>

#include "eval/EvalTables.h"
#include "eval/EvalTerms.h"
#include "eval/Mobility.h"
#include "position/BoardScan.h"
#include "position/Keys.h"
#include "position/PieceValues.h"

namespace tarvolen {

namespace {

constexpr std::array<int, 8> KnightJumps{+8, -8, +12, -12, +19, -19, +21, -21};

template <Side S>
constexpr const PieceClassTable& MobilityWeight() {
    return S == Side::Top ? TopMobilityWeight : BottomMobilityWeight;
}

template <Side S>
int KnightMobility(const Board& board, int square) {
    int count = 0;
    for (const int jump : KnightJumps) count += MobilityWeight<S>()[board[square + jump]];
    return count / 2;
}

template <Side S>
int PawnMobility(const Board& board, int square) {
    using T = SideTraits<S>;
    return IsEmpty[board[square + T::Forward]] + 2 * T::Enemy[board[square + T::CaptureFirst]] +
           2 * T::Enemy[board[square + T::CaptureSecond]];
}

// The men of a position by piece code: for each code the set of its squares
// as bits idx = 8 x row + column.  Walking a set from its lowest bit visits
// that kind's men in scan order (row by row, column by column).
using MenByCode = std::array<std::uint64_t, BottomKing + 1>;

// What one walk over the occupied squares learns: the material balance, the
// number of men and where each kind stands.  The lazy exit needs only the
// first two; the scan proper works from the sets.
struct Census {
    std::int16_t material = 0;
    int men = 0;
    MenByCode byCode{};
};

void TakeCensus(const Board& board, Census& census) {
    // Every value is added, so summing in an int and wrapping once at the end
    // gives the 16-bit sum the square-by-square accumulation gives.
    int material = 0;
    int men = 0;
    ForEachOccupiedSquare(board, [&](int row, int column) {
        const PieceCode code = board[SquareAt(row, column)];
        assert(code <= BottomKing);
        material += PieceValue[code];
        men += IsAnyPiece[code];
        census.byCode[code] |= std::uint64_t{1} << (8 * row + column);
    });
    census.material = static_cast<std::int16_t>(material);
    census.men = men;
}

constexpr int SquareOfIdx(int idx) { return 21 + idx + 2 * (idx >> 3); }
constexpr ColumnRow ColumnRowOf(int idx) {
    return ColumnRow{static_cast<std::uint8_t>(idx & 7), static_cast<std::uint8_t>(idx >> 3)};
}

// Calls visit(idx) for every bit of the set, lowest first.
template <typename Visit>
inline void ForEachIdx(std::uint64_t set, Visit&& visit) {
    while (set != 0) {
        const int idx = std::countr_zero(set);
        set &= set - 1;
        visit(idx);
    }
}

// The highest bit of a non-empty set: the last man of a kind in scan order.
inline int LastIdx(std::uint64_t set) { return 63 - std::countl_zero(set); }

// Appends to a piece list; a side has at most 15 men besides its king, so
// the list never fills on a real board.
inline void Append(std::uint8_t& count, std::array<ColumnRow, MaxListedPieces>& list, int idx) {
    if (count >= MaxListedPieces) return;
    list[count] = ColumnRowOf(idx);
    ++count;
}

// One side's men, kind by kind.  Sums are order-free; the lists and the
// bishop pair follow the scan order within each kind, as the sets give it.
template <Side S, bool Full>
void ScanSide(const Board& board, const MenByCode& byCode, std::uint64_t occupied, std::uint64_t enemy, SideRecord& me,
              int& positional, int& mobility, std::uint32_t& pawnSum1, std::uint32_t& pawnSum2) {
    using V = EvalSide<S>;
    using T = SideTraits<S>;
    int units = 0;
    int menCount = 0;
    int pst = 0;
    int mob = 0;

    const std::uint64_t kings = byCode[T::King];
    me.king = kings != 0 ? ColumnRowOf(LastIdx(kings)) : ColumnRow{};

    const std::uint64_t queens = byCode[T::Queen];
    me.hasQueen = queens != 0 ? 1 : 0;
    me.queen = queens != 0 ? ColumnRowOf(LastIdx(queens)) : ColumnRow{};
    ForEachIdx(queens, [&](int) {
        units += QueenUnits;
        ++menCount;
    });

    me.rookCount = 0;
    ForEachIdx(byCode[T::Rook], [&](int idx) {
        units += RookUnits;
        ++menCount;
        Append(me.rookCount, me.rooks, idx);
        pst += RookSquareTable[V::TableIndex(idx)];
        if constexpr (Full) mob += mobility::RookMobility(idx, occupied, enemy);
    });

    me.bishopCount = 0;
    ForEachIdx(byCode[T::Bishop], [&](int idx) {
        units += BishopUnits;
        ++menCount;
        Append(me.bishopCount, me.bishops, idx);
        pst += BishopSquareTable[V::TableIndex(idx)];
        if (me.bishopCount == 2) pst += 14;  // the pair; a third bishop earns nothing more
        if constexpr (Full) {
            const int square = SquareOfIdx(idx);
            mob += mobility::BishopMobility(idx, occupied, enemy);
            // Pieces on the neighbouring diagonal squares hem the bishop in.
            pst -= IsAnyPiece[board[square - 11]] + IsAnyPiece[board[square - 9]] + IsAnyPiece[board[square + 9]] +
                   IsAnyPiece[board[square + 11]];
        }
    });

    me.knightCount = 0;
    ForEachIdx(byCode[T::Knight], [&](int idx) {
        units += KnightUnits;
        ++menCount;
        Append(me.knightCount, me.knights, idx);
        pst += KnightSquareTable[V::TableIndex(idx)];
        if constexpr (Full) mob += KnightMobility<S>(board, SquareOfIdx(idx));
    });

    me.pawnCount = {};
    std::uint32_t sum1 = 0, sum2 = 0;
    ForEachIdx(byCode[T::Pawn], [&](int idx) {
        ++menCount;
        const int column = idx & 7;
        std::uint8_t& n = me.pawnCount[column];
        if (n < 8) me.pawnRows[column][n++] = static_cast<std::uint8_t>(idx >> 3);
        sum1 += IndexKeys[idx];
        sum2 += LockKeys[idx];
        if constexpr (Full) mob += PawnMobility<S>(board, SquareOfIdx(idx));
    });
    // The pawn keys weigh a top pawn 1 and a bottom pawn 11.
    const std::uint32_t weight = S == Side::Top ? 1u : 11u;
    pawnSum1 += weight * sum1;
    pawnSum2 += weight * sum2;

    me.pieceUnits = static_cast<std::int16_t>(units);
    me.menCount = static_cast<std::int16_t>(menCount);
    positional += V::Sign * pst;
    mobility += V::Sign * mob;
}

template <bool Full>
void ScanMen(const Board& board, const MenByCode& byCode, ScanRecord& record, std::int16_t& positional) {
    // Plain ints here; every term is added, so wrapping once at the end is
    // the same as wrapping at each step.
    int pieceSquare = 0;
    int mobility = 0;
    std::uint32_t pawnSum1 = 0, pawnSum2 = 0;
    std::uint64_t topMen = 0, bottomMen = 0;
    for (int k = 0; k < 6; ++k) {
        topMen |= byCode[TopPawn + k];
        bottomMen |= byCode[BottomPawn + k];
    }
    const std::uint64_t occupied = topMen | bottomMen;
    ScanSide<Side::Top, Full>(board, byCode, occupied, bottomMen, record.side[0], pieceSquare, mobility, pawnSum1,
                              pawnSum2);
    ScanSide<Side::Bottom, Full>(board, byCode, occupied, topMen, record.side[1], pieceSquare, mobility, pawnSum1,
                                 pawnSum2);
    AddTo(positional, pieceSquare);
    record.mobility = static_cast<std::int16_t>(mobility);
    record.pawnSum1 = pawnSum1;
    record.pawnSum2 = pawnSum2;
}

template <bool Full>
void Scan(const Board& board, ScanRecord& record, std::int16_t& positional) {
    Census census;
    TakeCensus(board, census);
    ScanMen<Full>(board, census.byCode, record, positional);
}

// The final combination: material + positional x style, taken as 16 bits;
// 0 is the draw score, so an exactly balanced position says -1 instead.
std::int16_t Combine(std::int16_t material, std::int16_t positional, int style) {
    const auto total = static_cast<std::int16_t>(static_cast<std::int32_t>(material) +
                                                 static_cast<std::int32_t>(positional) * style);
    return total == 0 ? static_cast<std::int16_t>(-1) : total;
}

}  // namespace

void ScanFull(const Board& board, ScanRecord& record, std::int16_t& positional) {
    Scan<true>(board, record, positional);
}

void ScanReduced(const Board& board, ScanRecord& record, std::int16_t& positional) {
    Scan<false>(board, record, positional);
}

std::int16_t MaterialBalance(const Position& pos) {
    std::int16_t material = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) AddTo(material, PieceValue[pos.SearchBoard[SquareAt(row, column)]]);
    return material;
}

std::int16_t Evaluate(Position& pos, EvalState& eval, const EvalOptions& settings) {
    const Board& board = pos.SearchBoard;
    const int style = settings.SpeculativeStyle;

    // Material, the number of men and where each kind stands, in one walk.
    Census census;
    TakeCensus(board, census);
    std::int16_t material = census.material;
    std::int16_t positional = 0;
    const int men = census.men;

    // Lazy exit: when material alone lies outside the window by more than
    // any positional score could make up, it decides.  With few men left the
    // endgame rules can move the score further, so the margin is wider.
    const int margin = 75 * style + (men < 7 ? 375 : 140);
    if (material - margin >= eval.LazyUpper || material + margin <= eval.LazyLower)
        return Combine(material, 0, style);

    // The scan and the rule blocks.
    ScanRecord record;
    if (settings.SpeedLimitMode == SpeedLimitWeakest) {
        ScanMen<false>(board, census.byCode, record, positional);
    } else {
        ScanMen<true>(board, census.byCode, record, positional);
        AddTo(material, (record.mobility * style) / 2);
        AddTo(positional, RookPlacement(record));
        if (record.side[0].pieceUnits > 8 && record.side[1].pieceUnits > 8)
            AddTo(positional, Development(board, pos.Flipped));
        AddTo(positional, KingSafetyBalance(board, record));
        AddTo(positional, ProbePawnStructure(eval.Pawns, board, record, pos.Flipped));
        BalanceAdjustment(material, positional, style, record);
    }

    // The random variation of this game: a fixed bonus per internal square
    // for whichever side's man stands there.
    if (settings.VaryMoves) {
        int vary = 0;
        ForEachOccupiedSquare(board, [&](int row, int column) {
            const int square = SquareAt(row, column);
            const PieceCode code = board[square];
            vary += (IsTopPiece[code] - IsBottomPiece[code]) * eval.VaryBonus[square];
        });
        AddTo(material, vary);
    }

    // Endgame rules while little material is left.
    if (record.side[0].menCount + record.side[1].menCount < 11)
        EndgameRules(material, positional, style, record, pos.CurrentPly);

    // Material plus the positional terms weighted by the style; never 0.
    return Combine(material, positional, style);
}

}  // namespace tarvolen
