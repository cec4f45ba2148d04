// The evaluation's framework: material and the lazy exit, the square scan
// with its piece-square terms and mobility, the order of the rule blocks and
// the final combination.
#include "eval/Evaluate.h"

#include "eval/EvalTables.h"
#include "eval/EvalTerms.h"
#include "position/BoardScan.h"
#include "position/Keys.h"
#include "position/PieceValues.h"

namespace tarvolen {

namespace {

constexpr std::array<int, 4> RookRays{+10, +1, -10, -1};
constexpr std::array<int, 4> BishopRays{+11, +9, -11, -9};
constexpr std::array<int, 8> KnightJumps{+8, -8, +12, -12, +19, -19, +21, -21};

template <Side S>
constexpr const PieceClassTable& MobilityWeight() {
    return S == Side::Top ? TopMobilityWeight : BottomMobilityWeight;
}

// Squares a slider sees along its rays: every empty square 1, the square that
// stops the ray 2 for an enemy piece and 0 for an own piece or the border.
template <Side S>
int SliderMobility(const Board& board, int square, const std::array<int, 4>& rays) {
    int count = 0;
    for (const int step : rays) {
        int target = square + step;
        while (board[target] == Empty) {
            ++count;
            target += step;
        }
        count += MobilityWeight<S>()[board[target]];
    }
    return count;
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

void Append(std::uint8_t& count, std::array<ColumnRow, MaxListedPieces>& list, int column, int row) {
    if (count >= MaxListedPieces) return;
    list[count] = ColumnRow{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)};
    ++count;
}

// One man of side S; kind is the top side's code of its piece type (1..6).
template <Side S, bool Full>
void ScanMan(const Board& board, int square, int row, int column, int kind, ScanRecord& record, int& positional,
             int& mobility) {
    using V = EvalSide<S>;
    SideRecord& me = record.side[V::Me];
    const int idx = 8 * row + column;
    switch (kind) {
        case TopKing:
            me.king = ColumnRow{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)};
            return;
        case TopQueen:
            me.pieceUnits = static_cast<std::int16_t>(me.pieceUnits + QueenUnits);
            me.hasQueen = 1;
            me.queen = ColumnRow{static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)};
            ++me.menCount;
            return;
        case TopRook:
            me.pieceUnits = static_cast<std::int16_t>(me.pieceUnits + RookUnits);
            Append(me.rookCount, me.rooks, column, row);
            ++me.menCount;
            positional += V::Sign * RookSquareTable[V::TableIndex(idx)];
            if constexpr (Full) mobility += V::Sign * SliderMobility<S>(board, square, RookRays);
            return;
        case TopBishop: {
            me.pieceUnits = static_cast<std::int16_t>(me.pieceUnits + BishopUnits);
            Append(me.bishopCount, me.bishops, column, row);
            ++me.menCount;
            int term = BishopSquareTable[V::TableIndex(idx)];
            if (me.bishopCount == 2) term += 14;  // the pair; a third bishop earns nothing more
            if constexpr (Full) {
                mobility += V::Sign * SliderMobility<S>(board, square, BishopRays);
                // Pieces on the neighbouring diagonal squares hem the bishop in.
                term -= IsAnyPiece[board[square - 11]] + IsAnyPiece[board[square - 9]] +
                        IsAnyPiece[board[square + 9]] + IsAnyPiece[board[square + 11]];
            }
            positional += V::Sign * term;
            return;
        }
        case TopKnight:
            me.pieceUnits = static_cast<std::int16_t>(me.pieceUnits + KnightUnits);
            Append(me.knightCount, me.knights, column, row);
            ++me.menCount;
            positional += V::Sign * KnightSquareTable[V::TableIndex(idx)];
            if constexpr (Full) mobility += V::Sign * KnightMobility<S>(board, square);
            return;
        case TopPawn: {
            std::uint8_t& n = me.pawnCount[column];
            if (n < 8) me.pawnRows[column][n++] = static_cast<std::uint8_t>(row);
            ++me.menCount;
            const std::uint32_t weight = S == Side::Top ? 1u : 11u;
            record.pawnSum1 += weight * IndexKeys[idx];
            record.pawnSum2 += weight * LockKeys[idx];
            if constexpr (Full) mobility += V::Sign * PawnMobility<S>(board, square);
            return;
        }
        default:
            return;
    }
}

template <bool Full>
void Scan(const Board& board, ScanRecord& record, std::int16_t& positional) {
    // Plain ints here; every term is added, so wrapping once at the end is
    // the same as wrapping at each step.
    int pieceSquare = 0;
    int mobility = 0;
    ForEachOccupiedSquare(board, [&](int row, int column) {
        const int square = SquareAt(row, column);
        const PieceCode code = board[square];
        if (code >= TopPawn && code <= TopKing)
            ScanMan<Side::Top, Full>(board, square, row, column, code, record, pieceSquare, mobility);
        else if (code >= BottomPawn && code <= BottomKing)
            ScanMan<Side::Bottom, Full>(board, square, row, column, code - 10, record, pieceSquare, mobility);
    });
    AddTo(positional, pieceSquare);
    record.mobility = static_cast<std::int16_t>(record.mobility + mobility);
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

    // Material and the number of men on the board.
    std::int16_t material = 0;
    std::int16_t positional = 0;
    int men = 0;
    ForEachOccupiedSquare(board, [&](int row, int column) {
        const PieceCode code = board[SquareAt(row, column)];
        AddTo(material, PieceValue[code]);
        men += IsAnyPiece[code];
    });

    // Lazy exit: when material alone lies outside the window by more than
    // any positional score could make up, it decides.  With few men left the
    // endgame rules can move the score further, so the margin is wider.
    const int margin = 75 * style + (men < 7 ? 375 : 140);
    if (material - margin >= eval.LazyUpper || material + margin <= eval.LazyLower)
        return Combine(material, 0, style);

    // The scan and the rule blocks.
    ScanRecord record;
    if (settings.SpeedLimitMode == SpeedLimitWeakest) {
        ScanReduced(board, record, positional);
    } else {
        ScanFull(board, record, positional);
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
