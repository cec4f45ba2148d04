#include "position/GameEnd.h"

#include <cassert>

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"

namespace tarvolen {

// A man other than the king is judged without making its move: the board
// is changed only on the squares the legality test reads (the man lands on
// its to-square, its from-square and the square of a pawn taken en passant
// empty) and then put back, and the attackers of the king found before any
// move tell what remains attacked.  King moves (castling included) are made
// and the king's new square tested (AttackedBy).
template <Side S>
std::uint8_t CountLegalMoves(Position& pos) {
    using T = SideTraits<S>;
    const int ply = pos.CurrentPly;
    if (pos.LastMoveIndex[ply] == NoMoves) return 0;
    SavePosition(pos, ply);
    Board& b = pos.SearchBoard;
    const int king = S == Side::Top ? pos.TopKingSquare[ply] : pos.BottomKingSquare[ply];
    const AttackerSquares checkers = AttackersOf<Opposite(S)>(b, king);
    std::uint8_t count = 0;
    int i = 0;
    do {
        const int from = pos.Moves.from(i, ply), to = pos.Moves.to(i, ply);
        const PieceCode moved = b[from];
        if (moved != T::King && checkers.count <= 2) {
            const PieceCode target = b[to];
            // A diagonal step onto an empty square takes the pawn beside.
            const bool enPassant = moved == T::Pawn && target == Empty &&
                                   (to - from == T::EpTowardLowerColumn || to - from == T::EpTowardHigherColumn);
            const int passed = enPassant ? to - T::Forward : 0;
            const PieceCode taken = enPassant ? b[passed] : Empty;
            b[to] = moved;
            b[from] = Empty;
            if (enPassant) b[passed] = Empty;
            const std::uint8_t attacked = AttackedAfterMove<Opposite(S)>(b, king, checkers, from, passed);
            assert(attacked == (AttackCount<Opposite(S)>(b, king) != 0 ? 1 : 0));
            if (attacked == 0) ++count;
            if (enPassant) b[passed] = taken;
            b[from] = moved;
            b[to] = target;
        } else {
            MakeMoveOf<S>(pos, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(ply));
            const int movedKing = S == Side::Top ? pos.TopKingSquare[ply + 1] : pos.BottomKingSquare[ply + 1];
            if (AttackedBy<Opposite(S)>(pos.SearchBoard, movedKing) == 0) ++count;
            UnmakeMove(pos, i, ply);
        }
        ++i;
    } while (i <= pos.LastMoveIndex[ply] && count < 2);
    return count;
}

template std::uint8_t CountLegalMoves<Side::Top>(Position&);
template std::uint8_t CountLegalMoves<Side::Bottom>(Position&);

bool SamePosition(const HistoryEntry& a, const HistoryEntry& b) {
    return a.key == b.key && a.lock == b.lock && a.side == b.side && a.castle == b.castle && a.ep == b.ep;
}

template <Side Mover>
GameEndClaims CheckGameEndAfterMove(Position& pos) {
    constexpr Side Defender = Opposite(Mover);
    GameEndClaims claims;

    pos.TopInCheck[2] = pos.TopInCheck[0];
    pos.BottomInCheck[2] = pos.BottomInCheck[0];
    pos.CastleRights[2] = pos.CastleRights[0];
    pos.EpFile[2] = pos.EpFile[0];

    // Replies counted as a signed number: the last index less the illegal
    // ones, so that "no legal reply" is -1.
    int legal = -1;
    // Only the number of legal replies matters, not their order.
    const std::uint8_t last = GenerateMoves<Defender>(pos, OrderingHints{}, 2);
    if (last != NoMoves) {
        legal = last;
        for (int i = 0; i <= last; ++i) {
            CopyGameToSearch(pos);
            MakeMove(pos, i, 2);
            if (KingInCheck<Defender>(pos.SearchBoard) == 1) --legal;
        }
        CopyGameToSearch(pos);
    }

    if (legal >= 0) {
        if (pos.HalfmoveClock > 99) claims.fiftyMoves = true;
        if (pos.HalfmoveClock >= 1) {
            const HistoryEntry& now = pos.PositionHistory[pos.HalfmoveClock];
            int earlier = 0;
            for (int k = 0; k < pos.HalfmoveClock; ++k)
                if (SamePosition(pos.PositionHistory[k], now)) ++earlier;
            if (earlier >= 2) claims.repetition = true;
        }
        return claims;
    }
    const std::uint8_t inCheck = Defender == Side::Top ? pos.TopInCheck[2] : pos.BottomInCheck[2];
    if (inCheck == 1)
        claims.checkmate = true;
    else
        claims.stalemate = true;
    return claims;
}

template GameEndClaims CheckGameEndAfterMove<Side::Top>(Position&);
template GameEndClaims CheckGameEndAfterMove<Side::Bottom>(Position&);

}  // namespace tarvolen
