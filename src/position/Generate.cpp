#include "position/Generate.h"

#include <array>

#include "position/Attacks.h"
#include "position/PieceValues.h"
#include "position/QuiescenceLists.h"
#include "position/Side.h"

namespace tarvolen {

namespace {

// The slots of one ply's move list.  Slots of a ply lie PlyCount bytes apart.
class PlyList {
public:
    PlyList(MoveList& moves, int ply)
        : from_(moves.From.data() + ply), to_(moves.To.data() + ply), promotion_(moves.Promotion.data() + ply) {}

    std::uint8_t& from(int slot) { return from_[slot * PlyCount]; }
    std::uint8_t& to(int slot) { return to_[slot * PlyCount]; }
    std::uint8_t& promotion(int slot) { return promotion_[slot * PlyCount]; }

    void write(int slot, int from, int to) {
        from_[slot * PlyCount] = static_cast<std::uint8_t>(from);
        to_[slot * PlyCount] = static_cast<std::uint8_t>(to);
    }
    void exchange(int a, int b) {
        const std::uint8_t f = from(a), t = to(a);
        from(a) = from(b);
        to(a) = to(b);
        from(b) = f;
        to(b) = t;
    }
    // Takes the move at slot 'old' to slot 'place' (place <= old); the slots
    // place..old-1 move one slot further down the list.
    void raise(int old, int place) {
        const std::uint8_t f = from(old), t = to(old);
        for (int i = old; i > place; --i) {
            from(i) = from(i - 1);
            to(i) = to(i - 1);
        }
        from(place) = f;
        to(place) = t;
    }
    // Slot of (f, t) among slots first..last, or -1.
    int find(int first, int last, int f, int t) {
        for (int i = first; i <= last; ++i)
            if (from(i) == f && to(i) == t) return i;
        return -1;
    }

private:
    std::uint8_t* from_;
    std::uint8_t* to_;
    std::uint8_t* promotion_;
};

// Slider moves from s along each ray in turn: one move per empty square by
// distance, then the first occupied square if it holds an enemy piece.
inline int WriteRays(const Board& b, PlyList& list, int s, int n, const Steps4& rays, const PieceClassTable& enemy) {
    for (int d : rays) {
        int t = s + d;
        while (b[t] == Empty) {
            list.write(n++, s, t);
            t += d;
        }
        list.write(n, s, t);
        n += enemy[b[t]];
    }
    return n;
}

// Writes the moves of side S in scan order.  Every candidate is written into
// the next slot and kept by adding a 0/1 table entry to the count, so a
// rejected candidate is overwritten by the next one.  Returns the count.
template <Side S>
int WriteCandidates(Position& pos, PlyList& list, int ply) {
    using T = SideTraits<S>;
    const Board& b = pos.SearchBoard;
    int n = 0;
    int pieces = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int s = SquareAt(row, column);
            const PieceCode piece = b[s];
            if (piece == Empty) continue;
            ++pieces;
            if (T::Own[piece] == 0) continue;
            switch (piece - T::Pawn) {
                case 0: {  // pawn: push, the two captures, double step, en passant
                    list.write(n, s, s + T::Forward);
                    n += IsEmpty[b[s + T::Forward]];
                    list.write(n, s, s + T::CaptureFirst);
                    n += T::Enemy[b[s + T::CaptureFirst]];
                    list.write(n, s, s + T::CaptureSecond);
                    n += T::Enemy[b[s + T::CaptureSecond]];
                    list.write(n, s, s + T::DoubleStep);
                    n += static_cast<int>(T::OnDoubleStepRow(s)) & IsEmpty[b[s + T::Forward]] &
                         IsEmpty[b[s + T::DoubleStep]];
                    if (T::OnEnPassantRow(s)) {
                        const int ep = pos.EpFile[ply];
                        list.write(n, s, s + T::EpTowardLowerColumn);
                        n += static_cast<int>(column - 1 == ep);
                        list.write(n, s, s + T::EpTowardHigherColumn);
                        n += static_cast<int>(column + 1 == ep);
                    }
                    break;
                }
                case 1:  // knight
                    for (int d : T::KnightSteps) {
                        list.write(n, s, s + d);
                        n += T::Target[b[s + d]];
                    }
                    break;
                case 2:  // bishop
                    n = WriteRays(b, list, s, n, T::BishopRays, T::Enemy);
                    break;
                case 3:  // rook
                    n = WriteRays(b, list, s, n, T::RookRays, T::Enemy);
                    break;
                case 4:  // queen: bishop rays, then rook rays
                    n = WriteRays(b, list, s, n, T::BishopRays, T::Enemy);
                    n = WriteRays(b, list, s, n, T::RookRays, T::Enemy);
                    break;
                default: {  // king: steps, then king-side and queen-side castling
                    for (int d : T::KingSteps) {
                        list.write(n, s, s + d);
                        n += T::Target[b[s + d]];
                    }
                    if ((pos.*T::InCheck)[ply] == 0 && s == T::KingHome(pos.Flipped)) {
                        const int digit = CastleDigit<S>(pos.CastleRights[ply]);
                        // One column toward the king-side corner.
                        const int k = pos.Flipped == 0 ? +1 : -1;
                        if ((digit == 1 || digit == 3) && b[s + k] == Empty && b[s + 2 * k] == Empty &&
                            b[s + 3 * k] == T::Rook && AttackCount<Opposite(S)>(b, s + k) == 0)
                            list.write(n++, s, s + 2 * k);
                        if ((digit == 2 || digit == 3) && b[s - k] == Empty && b[s - 2 * k] == Empty &&
                            b[s - 3 * k] == Empty && b[s - 4 * k] == T::Rook && AttackCount<Opposite(S)>(b, s - k) == 0)
                            list.write(n++, s, s - 2 * k);
                    }
                    break;
                }
            }
        }
    }
    pos.PieceCount = static_cast<std::uint8_t>(pieces);
    return n;
}

// Search order of a full list of n > 0 moves; returns the last index after
// the under-promotions have been appended.
template <Side S>
int OrderFullList(Position& pos, const SearchState& state, PlyList& list, int ply, int n) {
    using T = SideTraits<S>;
    const Board& b = pos.SearchBoard;
    int last = n - 1;

    // Captures to the front, in generation order.
    int c = 0;
    for (int i = 0; i <= last; ++i) {
        if (T::Enemy[b[list.to(i)]] != 0) {
            if (i > c) list.exchange(i, c);
            ++c;
        }
    }

    // Exchange scores: the victim's value plus a tenth of the mover's, so the
    // biggest victim comes first and, among equal victims, the cheapest mover.
    std::array<int, MoveSlots> score;
    for (int i = 0; i < c; ++i) score[i] = PieceValue[b[list.to(i)]] + PieceValueTenth[b[list.from(i)]];
    if (c > 1) {
        // Selection sort; equal scores keep their holder.
        for (int a = 0; a < c - 1; ++a) {
            for (int z = a + 1; z < c; ++z) {
                if (T::BetterCapture(score[z], score[a])) {
                    list.exchange(a, z);
                    const int keep = score[a];
                    score[a] = score[z];
                    score[z] = keep;
                }
            }
        }
    }
    int good = 0;
    while (good < c && T::BetterCapture(score[good], T::GoodCaptureLimit)) ++good;

    // Recaptures on the square of the previous ply's move follow the good
    // captures, in their order (not after a null move, which has no square).
    if (c > 1 && good < c - 1 && ply >= 1 && state.NullMoveMarker[ply - 1] != 1) {
        const int previous = state.SearchMoveIndex[ply - 1];
        if (previous >= 0 && previous < MoveSlots) {
            const int t = pos.Moves.to(previous, ply - 1);
            int place = good;
            for (int i = good; i < c; ++i) {
                if (list.to(i) == t) list.raise(i, place++);
            }
        }
    }

    // Killers, right after the good captures.  Each insertion lands in front
    // of the earlier ones: Killer1, Killer2 of this ply, then those of two
    // plies back.
    if (good < last) {
        const MovePair hash = state.HashMove;
        auto insert = [&](MovePair m, bool fromTwoPliesBack) {
            if (m.from >= BoardCells || m.to >= BoardCells) return;
            if (T::Own[b[m.from]] == 0 || T::Own[b[m.to]] != 0) return;
            if (m == hash) return;
            if (fromTwoPliesBack && (m == state.Killer1[ply] || m == state.Killer2[ply])) return;
            const int i = list.find(good + 1, last, m.from, m.to);
            if (i >= 0) list.raise(i, good);
        };
        if (ply > 3) {
            insert(state.Killer2[ply - 2], true);
            insert(state.Killer1[ply - 2], true);
        }
        insert(state.Killer2[ply], false);
        insert(state.Killer1[ply], false);
    }

    // The hash move goes first.
    if (last != 0 && state.HashMove.from != state.HashMove.to) {
        const int i = list.find(1, last, state.HashMove.from, state.HashMove.to);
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
std::uint8_t GenerateMoves(Position& pos, const SearchState& state, std::uint8_t ply, std::uint8_t mode,
                           std::uint8_t speculativeStyle) {
    PlyList list(pos.Moves, ply);
    const int n = WriteCandidates<S>(pos, list, ply);
    pos.GeneratedCount = static_cast<std::uint8_t>(n);
    if (n == 0) return NoMoves;

    if (mode != FullOrderingMode) {
        // QUIESCENCE SELECTION: a nonzero mode (the previous move's to-square)
        // asks for the capture-margin filter in place of the full ordering.
        // The filter is applied here, to the n generated moves, and returns
        // its own result.
        return SelectQuiescenceMoves<S>(pos, state, speculativeStyle, ply, mode, n);
    }
    return static_cast<std::uint8_t>(OrderFullList<S>(pos, state, list, ply, n));
}

template std::uint8_t GenerateMoves<Side::Top>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                               std::uint8_t);
template std::uint8_t GenerateMoves<Side::Bottom>(Position&, const SearchState&, std::uint8_t, std::uint8_t,
                                                  std::uint8_t);

std::uint8_t GenerateTopMoves(Position& pos, const SearchState& state, std::uint8_t ply, std::uint8_t mode) {
    return GenerateMoves<Side::Top>(pos, state, ply, mode);
}

std::uint8_t GenerateBottomMoves(Position& pos, const SearchState& state, std::uint8_t ply, std::uint8_t mode) {
    return GenerateMoves<Side::Bottom>(pos, state, ply, mode);
}

}  // namespace tarvolen
