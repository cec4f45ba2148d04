// Rook placement and development.
#include <cstdlib>

#include "eval/EvalTables.h"
#include "eval/EvalTerms.h"

namespace tarvolen {

namespace {

// Rooks want open columns, columns next to the enemy king, and to stand
// apart from each other.  Only the first two rooks in scan order count.
template <Side S>
int RookPlacementOf(const ScanRecord& record) {
    using V = EvalSide<S>;
    const SideRecord& me = record.side[V::Me];
    const SideRecord& them = record.side[V::Them];
    const int enemyKingColumn = them.king.column;
    int term = 0;
    const int scored = me.rookCount < 2 ? me.rookCount : 2;
    SquareSet rooks = me.rooks;
    for (int i = 0; i < scored; ++i) {
        const int c = FirstIdx(rooks) & 7;
        rooks = WithoutFirst(rooks);
        const bool nearKing = std::abs(enemyKingColumn - c) <= 1;
        if (nearKing) term += 1;
        if (PawnsOn(them, c) == 0) term += 1;
        if (PawnsOn(me, c) == 0) {
            term += 3;
            // An open column beside the enemy king, worth more with the queen to follow.
            if (nearKing) term += 2 * me.hasQueen + 1;
        } else if (LowestRelativeRow<S>(me, c) > 2) {
            term += 1;  // the own pawns have moved up: room behind them
        }
    }
    if (me.rookCount >= 2) {
        const int first = FirstIdx(me.rooks), second = FirstIdx(WithoutFirst(me.rooks));
        if (first >> 3 == second >> 3) {
            const int c1 = first & 7, c2 = second & 7;
            if ((c1 <= 3 && c2 <= 3) || (c1 >= 4 && c2 >= 4)) term -= 1;
            if (std::abs(c1 - c2) == 1 && CentreCloseness[c1] + CentreCloseness[c2] != 6) term -= 1;
        }
    }
    return term;
}

enum class Blocker { NonPawn, NeitherPawnNorKnight };

struct BlockedPawn {
    int pawn;     // own pawn on its start row ...
    int blocker;  // ... and an own piece right in front of it
    Blocker kind;
    int term;
};

// Squares named for the top side; the bottom side uses their mirror images.
constexpr std::array<BlockedPawn, 8> BlockedPawns{{
    {35, 45, Blocker::NonPawn, -11},
    {34, 44, Blocker::NonPawn, -11},
    {31, 41, Blocker::NonPawn, -2},
    {38, 48, Blocker::NonPawn, -2},
    {32, 42, Blocker::NeitherPawnNorKnight, -1},
    {33, 43, Blocker::NeitherPawnNorKnight, -1},
    {36, 46, Blocker::NeitherPawnNorKnight, -1},
    {37, 47, Blocker::NeitherPawnNorKnight, -1},
}};

struct KnightSquare {
    int square;
    int term;
};
constexpr std::array<KnightSquare, 6> KnightSquares{{{43, +1}, {46, +1}, {41, -4}, {48, -4}, {51, -5}, {58, -5}}};

template <Side S>
int DevelopmentOf(const Board& board, std::uint8_t flipped) {
    using V = EvalSide<S>;
    using T = SideTraits<S>;
    auto at = [&](int topSquare) { return board[V::Sq(topSquare)]; };
    int term = 0;
    for (const BlockedPawn& b : BlockedPawns) {
        if (at(b.pawn) != T::Pawn) continue;
        const PieceCode code = at(b.blocker);
        const PieceCode lowest = b.kind == Blocker::NonPawn ? T::Knight : T::Bishop;
        if (code >= lowest && code <= T::King) term += b.term;
    }
    for (const KnightSquare& k : KnightSquares)
        if (at(k.square) == T::Knight) term += k.term;
    // A king stepped aside toward the corner shuts its rook in.
    if (at(28) == T::Rook && at(27) == T::King) term -= 7;
    if (at(21) == T::Rook && at(22) == T::King) term -= 7;
    // The real c-pawn blocked by its own knight, and the queen on the king's
    // real home square: which internal column that is depends on the turn.
    const int cPawn = flipped == 0 ? 33 : 36;
    const int cKnight = flipped == 0 ? 43 : 46;
    const int kingHome = flipped == 0 ? 25 : 24;
    if (at(cPawn) == T::Pawn && at(cKnight) == T::Knight) term -= 3;
    if (at(kingHome) == T::Queen) term -= 1;
    return term;
}

// The same rules read from the sets of the side's men, a row at a time: a
// row of a set in this side's frame is a byte with bit c for column c, and
// the terms of a row's columns come from one table entry.
constexpr std::array<std::int8_t, 256> ByteTerms(std::array<int, 8> perColumn) {
    std::array<std::int8_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < 8; ++c)
            if ((b >> c) & 1) t[b] = static_cast<std::int8_t>(t[b] + perColumn[c]);
    return t;
}
// Start-row pawns blocked (BlockedPawns): the rook and centre pawns by any
// piece, the others by a piece other than a knight.
constexpr std::uint32_t BlockedByAnyPiece = 0x99;  // columns 0, 3, 4, 7
inline constexpr auto BlockedTerms = ByteTerms({-2, -1, -1, -11, -11, -1, -1, -2});
// Knights on row 2 (KnightSquares) and on row 3.
inline constexpr auto KnightRow2Terms = ByteTerms({-4, 0, 1, 0, 0, 1, 0, -4});
inline constexpr auto KnightRow3Terms = ByteTerms({-5, 0, 0, 0, 0, 0, 0, -5});

template <Side S>
int DevelopmentOf(const MenByCode& men, std::uint8_t flipped) {
    using V = EvalSide<S>;
    using T = SideTraits<S>;
    const auto row = [](SquareSet set, int relativeRow) { return RowByte(set, V::RelativeRow(relativeRow)); };
    const SquareSet bishopToKing = men[T::Bishop] | men[T::Rook] | men[T::Queen] | men[T::King];
    const std::uint32_t pawns1 = row(men[T::Pawn], 1);
    const std::uint32_t knights2 = row(men[T::Knight], 2);
    const std::uint32_t blocked = pawns1 & (row(bishopToKing, 2) | (knights2 & BlockedByAnyPiece));
    int term = BlockedTerms[blocked] + KnightRow2Terms[knights2] + KnightRow3Terms[row(men[T::Knight], 3)];
    // A rook in a back-row corner with its own king right beside it.
    const std::uint32_t kings0 = row(men[T::King], 0);
    term -= 7 * BitsInByte[row(men[T::Rook], 0) & ((kings0 << 1) | (kings0 >> 1)) & 0x81];
    // The real c-pawn blocked by its knight; the queen on the king's home.
    const int cColumn = flipped == 0 ? 2 : 5;
    const int kingHomeColumn = flipped == 0 ? 4 : 3;
    term -= 3 * static_cast<int>((pawns1 & knights2) >> cColumn & 1);
    term -= static_cast<int>(row(men[T::Queen], 0) >> kingHomeColumn & 1);
    return term;
}

}  // namespace

int RookPlacement(const ScanRecord& record) {
    return RookPlacementOf<Side::Top>(record) - RookPlacementOf<Side::Bottom>(record);
}

int Development(const Board& board, std::uint8_t flipped) {
    return DevelopmentOf<Side::Top>(board, flipped) - DevelopmentOf<Side::Bottom>(board, flipped);
}

int Development(const MenByCode& men, std::uint8_t flipped) {
    return DevelopmentOf<Side::Top>(men, flipped) - DevelopmentOf<Side::Bottom>(men, flipped);
}

}  // namespace tarvolen
