// What differs between the two sides inside the search: the top side (odd
// plies) keeps the larger score, the bottom side (even plies) the smaller.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"
#include "hash/HashTable.h"
#include "search/SearchState.h"

namespace tarvolen::detail {

template <Side S>
struct SearchSide;

template <>
struct SearchSide<Side::Top> {
    static constexpr std::int16_t WorstScore = -InfiniteScore;
    static constexpr std::uint8_t KeySide = 1;
    // a is better than b for the side to move.
    static constexpr bool Better(int a, int b) { return a > b; }
    // The opponent's last move left its king attacked.
    static constexpr int IllegalScore(int p) { return 32001 - p; }
    // No pseudo-legal move while in check.
    static constexpr int MatedScore(int p) { return p - 32001; }
    // A bound just past 'bound' in the side's favour.
    static constexpr int Past(int bound, int n) { return bound + n; }
    // No null move against a mate bound: a mate cannot be passed over.
    static constexpr bool BoundAllowsNullMove(int bound) { return bound < MateScoreBound; }
    // Squares where an enemy pawn stands one step from promotion.
    static constexpr int EnemySeventhFirst = 31;
    static constexpr PieceCode EnemyPawn = BottomPawn;
};

template <>
struct SearchSide<Side::Bottom> {
    static constexpr std::int16_t WorstScore = InfiniteScore;
    static constexpr std::uint8_t KeySide = 0;
    static constexpr bool Better(int a, int b) { return a < b; }
    static constexpr int IllegalScore(int p) { return p - 32002; }
    static constexpr int MatedScore(int p) { return 32000 - p; }
    static constexpr int Past(int bound, int n) { return bound - n; }
    static constexpr bool BoundAllowsNullMove(int bound) { return bound > -MateScoreBound; }
    static constexpr int EnemySeventhFirst = 81;
    static constexpr PieceCode EnemyPawn = TopPawn;
};

template <Side S>
inline std::uint8_t& OwnInCheck(Position& pos, int p) {
    return S == Side::Top ? pos.TopInCheck[p] : pos.BottomInCheck[p];
}
template <Side S>
inline std::uint8_t& OtherInCheck(Position& pos, int p) {
    return S == Side::Top ? pos.BottomInCheck[p] : pos.TopInCheck[p];
}
template <Side S>
inline std::uint8_t OwnKing(const Position& pos, int p) {
    return S == Side::Top ? pos.TopKingSquare[p] : pos.BottomKingSquare[p];
}
template <Side S>
inline std::uint8_t OtherKing(const Position& pos, int p) {
    return S == Side::Top ? pos.BottomKingSquare[p] : pos.TopKingSquare[p];
}

// Number of enemy pawns one step from promotion.
template <Side S>
inline int EnemyPawnsOnSeventh(const Position& pos) {
    int n = 0;
    for (int sq = SearchSide<S>::EnemySeventhFirst; sq < SearchSide<S>::EnemySeventhFirst + 8; ++sq)
        if (pos.SearchBoard[sq] == SearchSide<S>::EnemyPawn) ++n;
    return n;
}

// Whether side S has more than 'limit' in pieces: knights and bishops 3,
// rooks 5, queens 9.  The rows are read from the side's home row on, where
// its pieces mostly stand, and the count stops once it passes the limit.
template <Side S>
inline bool PieceMaterialAbove(const Position& pos, int limit) {
    using T = SideTraits<S>;
    static constexpr std::array<std::uint8_t, Border + 1> worth = [] {
        std::array<std::uint8_t, Border + 1> w{};
        w[T::Knight] = w[T::Bishop] = 3;
        w[T::Rook] = 5;
        w[T::Queen] = 9;
        return w;
    }();
    int total = 0;
    for (int k = 0; k < 8; ++k) {
        const int row = S == Side::Top ? k : 7 - k;
        for (int column = 0; column < 8; ++column) total += worth[pos.SearchBoard[SquareAt(row, column)]];
        if (total > limit) return true;
    }
    return false;
}

}  // namespace tarvolen::detail
