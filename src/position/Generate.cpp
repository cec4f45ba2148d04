#include "position/Generate.h"

#include <array>

#include "position/Attacks.h"
#include "position/MoveScan.h"
#include "position/PieceValues.h"
#include "position/Side.h"

namespace tarvolen {

namespace {

// Search order of a full list of n > 0 moves whose c captures stand at the
// front, in generation order (the scan has put them there); returns the
// last index after the under-promotions have been appended.
template <Side S>
int OrderFullList(Position& pos, const OrderingHints& hints, PlySlots list, int n, int c) {
    using T = SideTraits<S>;
    const Board& b = pos.SearchBoard;
    int last = n - 1;

    const int good = SortCaptures<S>(b, list, c);

    // Recaptures on the square of the previous ply's move follow the good
    // captures, in their order (not after a null move, which has no square).
    if (c > 1 && good < c - 1 && hints.recaptureSquare != NoSquare) {
        const int t = hints.recaptureSquare;
        int place = good;
        for (int i = good; i < c; ++i) {
            if (list.to(i) == t) list.raise(i, place++);
        }
    }

    // Killers, right after the good captures.  Each insertion lands in front
    // of the earlier ones: the older killers first, then this ply's second
    // and first, so that the first killer ends up in front.
    if (good < last) {
        auto insert = [&](MovePair m, bool older) {
            if (m.from >= BoardCells || m.to >= BoardCells) return;
            if (T::Own[b[m.from]] == 0 || T::Own[b[m.to]] != 0) return;
            if (m == hints.hashMove) return;
            if (older && (m == hints.killer1 || m == hints.killer2)) return;
            const int i = list.find(good + 1, last, m.from, m.to);
            if (i >= 0) list.raise(i, good);
        };
        if (hints.olderKillers) {
            insert(hints.olderKiller2, true);
            insert(hints.olderKiller1, true);
        }
        insert(hints.killer2, false);
        insert(hints.killer1, false);
    }

    // The hash move goes first.
    if (last != 0 && hints.hashMove.from != hints.hashMove.to) {
        const int i = list.find(1, last, hints.hashMove.from, hints.hashMove.to);
        if (i >= 0) list.raise(i, 0);
    }

    // Promotions: the queen keeps the move's place, the knight, rook and
    // bishop are appended at the end.
    bool pawnBeforePromotion = false;
    for (int s = T::PrePromotionFirst; s <= T::PrePromotionLast; ++s)
        if (b[s] == T::Pawn) pawnBeforePromotion = true;
    if (pawnBeforePromotion) {
        const int lastMove = last;
        for (int i = 0; i <= lastMove; ++i) {
            list.promotion(i) = T::DefaultPromotion;
            if (b[list.from(i)] == T::Pawn && T::OnPromotionRow(list.to(i)) && last < PromotionExpansionLimit) {
                for (PieceCode under : T::UnderPromotions) {
                    ++last;
                    list.write(last, list.from(i), list.to(i));
                    list.promotion(last) = under;
                }
            }
        }
    }
    return last;
}


}  // namespace

template <Side S>
std::uint8_t GenerateMoves(Position& pos, const OrderingHints& hints, std::uint8_t ply) {
    PlySlots list(pos.Moves, ply);
    int captures = 0;
    const int n = ScanMoves<S, ScanKind::AllMovesCapturesFirst>(pos, list, ply, captures);
    pos.GeneratedCount = static_cast<std::uint8_t>(n);
    if (n == 0) return NoMoves;
    return static_cast<std::uint8_t>(OrderFullList<S>(pos, hints, list, n, captures));
}

template std::uint8_t GenerateMoves<Side::Top>(Position&, const OrderingHints&, std::uint8_t);
template std::uint8_t GenerateMoves<Side::Bottom>(Position&, const OrderingHints&, std::uint8_t);

std::uint8_t GenerateTopMoves(Position& pos, const OrderingHints& hints, std::uint8_t ply) {
    return GenerateMoves<Side::Top>(pos, hints, ply);
}

std::uint8_t GenerateBottomMoves(Position& pos, const OrderingHints& hints, std::uint8_t ply) {
    return GenerateMoves<Side::Bottom>(pos, hints, ply);
}

}  // namespace tarvolen
