/*
 * Counts legal move paths by recursion over plies. Each level records whether the mover is in
 * check, saves the position and generates every move. Each move is made and kept only if the
 * mover's king is then unattacked, and the position is restored before the next move.
 * PreparePerftRoot must run first so that ply 1 holds the castling rights and king squares.
 */
#include "position/Perft.h"

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/Side.h"

namespace tarvolen {

namespace {

template <Side S>
std::uint64_t CountPaths(Position& pos, int ply, int depth) {
    using T = SideTraits<S>;
    constexpr Side O = Opposite(S);
    Board& b = pos.SearchBoard;
    // The castling gate reads whether the mover stands in check.
    (pos.*T::InCheck)[ply] = AttackCount<O>(b, (pos.*T::KingSquare)[ply]);
    SavePosition(pos, static_cast<std::uint8_t>(ply));
    // The order of the moves does not change the count: no ordering hints.
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, static_cast<std::uint8_t>(ply));
    // An empty move list contributes no paths.
    if (last == NoMoves) return 0;
    std::uint64_t count = 0;
    for (int slot = 0; slot <= last; ++slot) {
        MakeMove(pos, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(ply));
        if (AttackCount<O>(b, (pos.*T::KingSquare)[ply + 1]) == 0)
            count += depth == 1 ? 1 : CountPaths<O>(pos, ply + 1, depth - 1);
        RestorePosition(pos, static_cast<std::uint8_t>(ply));
    }
    return count;
}

}  // namespace

void PreparePerftRoot(Position& pos) {
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
    pos.BottomKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
}

std::uint64_t Perft(Position& pos, bool topToMove, int depth) {
    // Depth 59 makes its deepest move at ply 59, writing ply 60, the last entry.
    if (depth < 1 || depth > PlyCount - 2) return 0;
    return topToMove ? CountPaths<Side::Top>(pos, 1, depth) : CountPaths<Side::Bottom>(pos, 1, depth);
}

}  // namespace tarvolen
