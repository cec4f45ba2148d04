// What differs between the two sides inside the search: the top side (odd
// plies) keeps the larger score, the bottom side (even plies) the smaller.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"
#include "hash/HashTable.h"
#include "search/RootMoves.h"
#include "search/classic/SearchState.h"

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

}  // namespace tarvolen::detail
