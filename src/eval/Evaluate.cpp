// The evaluation's framework: material and the lazy exit, the square scan
// with its piece-square terms and mobility, the order of the rule blocks and
// the final combination.
#include "eval/Evaluate.h"

#include <cassert>

#include "eval/Census.h"
#include "eval/EvalTables.h"
#include "eval/EvalNoise.h"
#include "eval/EvalTerms.h"
#include "eval/Mobility.h"
#include "position/BoardScan.h"
#include "position/Keys.h"
#include "position/PieceValues.h"

namespace tarvolen {

namespace {

// Calls visit(idx) for every square of the set, in scan order.
template <typename Visit>
inline void ForEachIdx(SquareSet set, Visit&& visit) {
    while (set != 0) {
        const int idx = FirstIdx(set);
        set = WithoutFirst(set);
        visit(idx);
    }
}

// Rooks, bishops and knights beyond the first MaxListedPieces of a kind are
// not listed (no real board has them).
inline SquareSet Listed(SquareSet set, int count) {
    return count > MaxListedPieces ? FirstSquares(set, MaxListedPieces) : set;
}
inline std::uint8_t ListedCount(int count) {
    return static_cast<std::uint8_t>(count > MaxListedPieces ? MaxListedPieces : count);
}

// Both pawn keys of a square in one word: the slot key in the low half, the
// lock key in the high half.  A board has at most 64 pawns and the bottom
// side's weigh 11, so neither half's sum ever reaches 2^32: the halves add
// without carrying into each other and each gives the 32-bit sum exactly.
inline constexpr std::array<std::uint64_t, 64> PawnKeyPairs = [] {
    std::array<std::uint64_t, 64> t{};
    for (int idx = 0; idx < 64; ++idx) t[idx] = IndexKeys[idx] | std::uint64_t{LockKeys[idx]} << 32;
    return t;
}();
constexpr bool PawnKeySumsFit() {
    for (int idx = 0; idx < 64; ++idx)
        if (std::uint64_t{IndexKeys[idx]} * 64 * 11 >= (std::uint64_t{1} << 32) ||
            std::uint64_t{LockKeys[idx]} * 64 * 11 >= (std::uint64_t{1} << 32))
            return false;
    return true;
}
static_assert(PawnKeySumsFit());

// One side's men, kind by kind.  Sums are order-free; the bishop pair goes
// to the second bishop in scan order, as the set gives it.
template <Side S, bool Full>
void ScanSide(const MenByCode& byCode, SquareSet occupied, SquareSet enemy, SideRecord& me,
              int& positional, int& mobility, std::uint64_t& pawnKeys) {
    using V = EvalSide<S>;
    using T = SideTraits<S>;
    int units = 0;
    int menCount = 0;
    int pst = 0;
    int mob = 0;

    const SquareSet kings = byCode[T::King];
    me.king = kings != 0 ? ColumnRowOf(LastIdx(kings)) : ColumnRow{};

    const SquareSet queens = byCode[T::Queen];
    me.queens = queens;
    me.hasQueen = queens != 0 ? 1 : 0;
    me.queen = queens != 0 ? ColumnRowOf(LastIdx(queens)) : ColumnRow{};
    ForEachIdx(queens, [&](int) {
        units += QueenUnits;
        ++menCount;
    });

    const SquareSet rooks = byCode[T::Rook];
    int rookCount = 0;
    ForEachIdx(rooks, [&](int idx) {
        ++rookCount;
        pst += RookSquareTable[V::TableIndex(idx)];
        if constexpr (Full) mob += mobility::RookMobility(idx, occupied, enemy);
    });
    units += RookUnits * rookCount;
    menCount += rookCount;
    me.rooks = Listed(rooks, rookCount);
    me.rookCount = ListedCount(rookCount);

    const SquareSet bishops = byCode[T::Bishop];
    int bishopCount = 0;
    ForEachIdx(bishops, [&](int idx) {
        ++bishopCount;
        pst += BishopSquareTable[V::TableIndex(idx)];
        if constexpr (Full) {
            int hemmedIn = 0;
            mob += mobility::BishopMobility(idx, occupied, enemy, hemmedIn);
            pst -= hemmedIn;
        }
    });
    if (bishopCount >= 2) pst += 14;  // the pair, on the second bishop; a third earns nothing more
    units += BishopUnits * bishopCount;
    menCount += bishopCount;
    me.bishops = Listed(bishops, bishopCount);
    me.bishopCount = ListedCount(bishopCount);

    const SquareSet knights = byCode[T::Knight];
    int knightCount = 0;
    ForEachIdx(knights, [&](int idx) {
        ++knightCount;
        pst += KnightSquareTable[V::TableIndex(idx)];
        if constexpr (Full) mob += mobility::KnightMobility(idx, ~occupied, enemy);
    });
    units += KnightUnits * knightCount;
    menCount += knightCount;
    me.knights = Listed(knights, knightCount);
    me.knightCount = ListedCount(knightCount);

    const SquareSet pawns = byCode[T::Pawn];
    me.pawns = pawns;
    std::uint64_t keys = 0;
    ForEachIdx(pawns, [&](int idx) {
        ++menCount;
        keys += PawnKeyPairs[idx];
    });
    // The pawn keys weigh a top pawn 1 and a bottom pawn 11.
    pawnKeys += (S == Side::Top ? 1u : 11u) * keys;

    me.pieceUnits = static_cast<std::int16_t>(units);
    me.menCount = static_cast<std::int16_t>(menCount);
    positional += V::Sign * pst;
    mobility += V::Sign * mob;
}

template <bool Full>
void ScanMen(const Census& census, ScanRecord& record, std::int16_t& positional) {
    // Plain ints here; every term is added, so wrapping once at the end is
    // the same as wrapping at each step.
    int pieceSquare = 0;
    int mobility = 0;
    std::uint64_t pawnKeys = 0;
    const MenByCode& byCode = census.byCode;
    const SquareSet topMen = census.topMen, bottomMen = census.bottomMen;
    const SquareSet occupied = topMen | bottomMen;
    ScanSide<Side::Top, Full>(byCode, occupied, bottomMen, record.side[0], pieceSquare, mobility, pawnKeys);
    ScanSide<Side::Bottom, Full>(byCode, occupied, topMen, record.side[1], pieceSquare, mobility, pawnKeys);
    if constexpr (Full)
        mobility += mobility::PawnMobilityBalance(byCode[TopPawn], byCode[BottomPawn], ~occupied, topMen, bottomMen);
    AddTo(positional, pieceSquare);
    record.mobility = static_cast<std::int16_t>(mobility);
    record.pawnSum1 = static_cast<std::uint32_t>(pawnKeys);
    record.pawnSum2 = static_cast<std::uint32_t>(pawnKeys >> 32);
}

template <bool Full>
void Scan(const Board& board, ScanRecord& record, std::int16_t& positional) {
    Census census;
    TakeCensus(board, census);
    ScanMen<Full>(census, record, positional);
}

// The final combination: material + positional x style, taken as 16 bits;
// 0 is the draw score, so an exactly balanced position says -1 instead
// (Combine).  The strength limit's offset goes onto the total before that.
std::int16_t Total(std::int16_t material, std::int16_t positional, int style) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(material) + static_cast<std::int32_t>(positional) * style);
}
std::int16_t Combine(std::int16_t material, std::int16_t positional, int style) {
    const std::int16_t total = Total(material, positional, style);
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

namespace {

// A total (Total) with the position's offset of the strength limit, never
// 0; kept out of the way of the evaluation without it.
[[gnu::noinline, gnu::cold]] std::int16_t WithPositionNoise(std::int16_t total, const Position& pos,
                                                           const EvalState& eval, int noise) {
    return static_cast<std::int16_t>(WithNoise(total, TopNoiseOffset(pos, eval.NoiseSeed, noise)));
}

}  // namespace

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
    // The strength limit's offset can move the score as far again.
    const int noise = settings.EvalNoise;
    const int margin = 75 * style + (men < 7 ? 375 : 140) + noise;
    if (material - margin >= eval.LazyUpper || material + margin <= eval.LazyLower)
        return noise == 0 ? Combine(material, 0, style) : WithPositionNoise(Total(material, 0, style), pos, eval, noise);

    // The scan and the rule blocks.
    ScanRecord record;
    if (settings.SpeedLimitMode == SpeedLimitWeakest) {
        ScanMen<false>(census, record, positional);
    } else {
        ScanMen<true>(census, record, positional);
        AddTo(material, (record.mobility * style) / 2);
        AddTo(positional, RookPlacement(record));
        if (record.side[0].pieceUnits > 8 && record.side[1].pieceUnits > 8)
            AddTo(positional, Development(census.byCode, pos.Flipped));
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

    // Material plus the positional terms weighted by the style; never 0.  The
    // strength limit's offset last.
    if (noise == 0) [[likely]]
        return Combine(material, positional, style);
    return WithPositionNoise(Total(material, positional, style), pos, eval, noise);
}

}  // namespace tarvolen
