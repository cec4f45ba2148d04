// The pieces of the static evaluation: the records of the square scan and the
// rule blocks that run on them.  Evaluate (Evaluate.h) strings them together;
// they are declared here so that each block can be checked on its own.
//
// Every block returns or adds its terms from the top side's point of view
// (positive = good for the top side).  The rules are written once for "a side"
// and instantiated for both: the bottom side's version mirrors the top side's
// fixed squares vertically (same column, row 7 - row), measures rows from its
// own back row and counts with the opposite sign.
#pragma once

#include <array>
#include <cstdint>

#include "eval/Census.h"
#include "eval/PawnTable.h"
#include "eval/SquareSets.h"
#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// 16-bit accumulation with wrap-around, as the score arithmetic is defined.
inline void AddTo(std::int16_t& accumulator, int value) {
    accumulator = static_cast<std::int16_t>(accumulator + value);
}

struct ColumnRow {
    std::uint8_t column = 0;
    std::uint8_t row = 0;
};

constexpr ColumnRow ColumnRowOf(int idx) {
    return ColumnRow{static_cast<std::uint8_t>(idx & 7), static_cast<std::uint8_t>(idx >> 3)};
}
constexpr int IdxOf(ColumnRow square) { return 8 * square.row + square.column; }

// A side has at most 15 men besides its king, so on a real board the kinds
// below are never cut short.
inline constexpr int MaxListedPieces = 16;

// What the scan learns about one side.  The scan fills every field, so an
// evaluation does not clear the record first; a record set up by hand should
// be value-initialised (ScanRecord record{}).
struct SideRecord {
    ColumnRow king;
    std::uint8_t hasQueen;
    ColumnRow queen;          // the last queen seen in scan order
    std::int16_t pieceUnits;  // queen 9, rook 5, bishop 3, knight 3
    std::int16_t menCount;    // every man but the king, pawns included
    // The side's men by kind (SquareSets.h).  Rooks, bishops and knights:
    // the first MaxListedPieces of each in scan order, and their number.
    std::uint8_t rookCount, bishopCount, knightCount;
    SquareSet pawns, knights, bishops, rooks, queens;
};

struct ScanRecord {
    std::array<SideRecord, 2> side;  // [0] top, [1] bottom
    std::int16_t mobility;           // top side positive
    std::uint32_t pawnSum1;          // pawn-table slot sum
    std::uint32_t pawnSum2;          // pawn-table lock and check sum
};

// What differs between the two sides for the evaluation's rules.
template <Side S>
struct EvalSide {
    static constexpr int Me = S == Side::Top ? 0 : 1;
    static constexpr int Them = 1 - Me;
    static constexpr int Sign = S == Side::Top ? 1 : -1;

    // A row counted from this side's own back row (0) toward the enemy's (7).
    // Its own inverse, so it also turns a relative row back into a row.
    static constexpr int RelativeRow(int row) { return S == Side::Top ? row : 7 - row; }
    // A fixed square named for the top side, for this side: the same column
    // on the mirrored row.
    static constexpr int Sq(int topSquare) {
        return S == Side::Top ? topSquare : SquareAt(7 - RowOf(static_cast<Square>(topSquare)),
                                                     ColumnOf(static_cast<Square>(topSquare)));
    }
    // Entry of a piece-square table written for the top side.
    static constexpr int TableIndex(int idx) { return S == Side::Top ? idx : 63 - idx; }
    // Codes of this side: Pawn..King are consecutive.
    static constexpr bool IsOwn(PieceCode code) {
        return code >= SideTraits<S>::Pawn && code <= SideTraits<S>::King;
    }
};

// A side's pawns on a column, and how many.
inline SquareSet PawnsOn(const SideRecord& side, int column) { return side.pawns & ColumnSet(column); }
inline int PawnCountOn(const SideRecord& side, int column) { return BitsInByte[ColumnByte(side.pawns, column)]; }

// Relative rows, in the frame of side S, of the pawns of a pawn set on a
// column (the set may be either side's): the highest and the lowest.  The
// column must hold at least one pawn of that set.
template <Side S>
int HighestRelativeRow(const SideRecord& pawns, int column) {
    const SquareSet on = PawnsOn(pawns, column);
    return S == Side::Top ? LastIdx(on) >> 3 : 7 - (FirstIdx(on) >> 3);
}
template <Side S>
int LowestRelativeRow(const SideRecord& pawns, int column) {
    const SquareSet on = PawnsOn(pawns, column);
    return S == Side::Top ? FirstIdx(on) >> 3 : 7 - (LastIdx(on) >> 3);
}

// ---------------------------------------------------------------------------
// The square scan.  Full: piece-square terms, bishop pair, blocked bishop
// diagonals, mobility, lists, pawn keys.  Reduced (speed mode 3): the same
// without mobility and without the blocked-diagonal count.  The piece-square
// terms go into positional; mobility into record.mobility.
void ScanFull(const Board& board, ScanRecord& record, std::int16_t& positional);
void ScanReduced(const Board& board, ScanRecord& record, std::int16_t& positional);

// Rooks on open and half-open columns and near the enemy king, and the
// placement of a side's first two rooks against each other.  Both sides.
int RookPlacement(const ScanRecord& record);
// Blocked centre pawns, undeveloped knights and bishops, a king that has
// walled in its rook.  Both sides; the caller checks that enough material is
// left for it to matter.  Read square by square from the board, or from the
// census's sets of men (the evaluation's way; the same terms).
int Development(const Board& board, std::uint8_t flipped);
int Development(const MenByCode& men, std::uint8_t flipped);
// The enemy's knights, bishops and rooks near a king, as king safety counts
// them: a knight within 3 columns and 2 rows (or 3 rows and 2 columns) 1,
// and 1 more within 2 of both; a bishop within 3 of both and 2 of one 1; a
// rook on the king's column or a neighbour 1, on its row or a neighbour 1.
int KingZoneAttackers(const SideRecord& enemy, ColumnRow king);
// Safety of one side's king, from that side's point of view (not signed).
template <Side S>
int KingSafety(const Board& board, const ScanRecord& record);
// Both kings, top minus bottom.
int KingSafetyBalance(const Board& board, const ScanRecord& record);

// Pawn structure of the position, computed from scratch (top side positive),
// from the record's sets of pawns (the board is not read).
std::int16_t PawnStructure(const Board& board, const ScanRecord& record, std::uint8_t flipped);
// The same terms worked out column by column and square by square, pawn
// after pawn: the plain form, for checking the sets' way.  The record's
// pawns must be the board's.
std::int16_t PawnStructureByColumns(const Board& board, const ScanRecord& record, std::uint8_t flipped);

struct PawnKey {
    std::uint32_t slot = 0;   // 0..199999
    std::uint16_t lock = 0;   // 0..63999
    std::uint8_t check = 0;   // 0..254
};
PawnKey PawnKeyOf(const ScanRecord& record);
// The pawn structure through the pawn table: a hit returns the stored score,
// a miss computes, stores and returns it.  Without an allocated table it just
// computes.
std::int16_t ProbePawnStructure(PawnTable& table, const Board& board, const ScanRecord& record,
                                std::uint8_t flipped);

// Rewards the side that is ahead for trading pieces (changes positional).
void BalanceAdjustment(std::int16_t material, std::int16_t& positional, int style, const ScanRecord& record);
// The endgame rules, in their order; the caller checks that fewer than 11
// men besides the kings are left.
void EndgameRules(std::int16_t& material, std::int16_t& positional, int style, const ScanRecord& record,
                  std::uint8_t currentPly);

}  // namespace tarvolen
