// The board scan shared by the full generator and the quiescence capture
// list, and the view of one ply's move slots both write into.
//
// The scan visits the side's pieces row by row, column by column (found in
// bit sets of the board, one bit per square in that order), and writes each
// piece's candidate moves in a fixed direction order.  A candidate is mostly
// written into the next slot unconditionally and kept by adding a 0/1 table
// entry to the count, so a rejected candidate is simply overwritten by the
// next one; slots past the count hold such leftovers.  The capture scan
// keeps the same square and direction order as the full scan, so the two
// lists agree on the order of the captures they share; it passes over the
// pieces and rays that reach no enemy piece.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "position/Attacks.h"
#include "position/BoardScan.h"
#include "position/PieceValues.h"
#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// The slots of one ply's move list, which lie next to each other.  The
// routines that write many slots take a PlySlots by value: a byte written
// through one of its pointers might, for all the compiler knows, change a
// PlySlots that lives in memory, so that it would read the pointers again
// after every byte; its own copy it keeps in registers.
class PlySlots {
public:
    PlySlots(MoveList& moves, int ply)
        : from_(moves.From.data() + MoveList::Index(0, ply)),
          to_(moves.To.data() + MoveList::Index(0, ply)),
          promotion_(moves.Promotion.data() + MoveList::Index(0, ply)) {}

    std::uint8_t& from(int slot) { return from_[slot]; }
    std::uint8_t& to(int slot) { return to_[slot]; }
    std::uint8_t& promotion(int slot) { return promotion_[slot]; }

    void write(int slot, int f, int t) {
        from(slot) = static_cast<std::uint8_t>(f);
        to(slot) = static_cast<std::uint8_t>(t);
    }
    void exchange(int a, int b) {
        const std::uint8_t f = from(a), t = to(a);
        from(a) = from(b);
        to(a) = to(b);
        from(b) = f;
        to(b) = t;
    }
    // Takes the move at slot 'old' to slot 'place' (place <= old); the slots
    // place..old-1 move one slot further down the list.  Promotion pieces are
    // not carried: every list sets them after its moves have found their
    // places.
    void raise(int old, int place) {
        const std::uint8_t f = from(old), t = to(old);
        if (old - place > 8) {
            std::memmove(from_ + place + 1, from_ + place, static_cast<std::size_t>(old - place));
            std::memmove(to_ + place + 1, to_ + place, static_cast<std::size_t>(old - place));
        } else {
            for (int i = old; i > place; --i) {
                from(i) = from(i - 1);
                to(i) = to(i - 1);
            }
        }
        from(place) = f;
        to(place) = t;
    }
    // Slot of (f, t) among slots first..last, or -1.  On x86-64 sixteen
    // slots are compared at a time (the last group may overlap the one
    // before it; no slot outside first..last is read).
    int find(int first, int last, int f, int t) {
        int i = first;
#if defined(__SSE2__)
        if (last - first >= 15) {
            const __m128i wantFrom = _mm_set1_epi8(static_cast<char>(f));
            const __m128i wantTo = _mm_set1_epi8(static_cast<char>(t));
            auto matches = [&](int at) {
                const __m128i fs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from_ + at));
                const __m128i ts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to_ + at));
                return static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(fs, wantFrom), _mm_cmpeq_epi8(ts, wantTo))));
            };
            for (; i + 15 <= last; i += 16)
                if (const unsigned m = matches(i); m != 0) return i + std::countr_zero(m);
            if (i > last) return -1;
            // The last group ends at 'last'; its slots before i were seen.
            const int at = last - 15;
            const unsigned m = matches(at) >> (i - at);
            return m != 0 ? i + std::countr_zero(m) : -1;
        }
#endif
        for (; i <= last; ++i)
            if (from(i) == f && to(i) == t) return i;
        return -1;
    }

private:
    std::uint8_t* from_;
    std::uint8_t* to_;
    std::uint8_t* promotion_;
};

// What a scan writes: every pseudo-legal move, or only the captures, the
// promotion pushes and the en-passant captures (no castling, no quiet moves).
// AllMovesCapturesFirst writes every move and keeps the captures (the moves
// onto an enemy piece) at the front, as the full generator wants them: each
// capture, as it is written, is exchanged with the first move behind the
// captures so far.  That is the same list a pass over the finished list,
// exchanging each capture in turn with that slot, would leave.
enum class ScanKind { AllMoves, CapturesOnly, AllMovesCapturesFirst };

namespace movescan {

// Squares as bits of a 64-bit set: bit 8 x row + column.
constexpr int BitIndex(int row, int column) { return 8 * row + column; }

// Slot of a ray step in the ray tables.
constexpr int RaySlot(int d) {
    switch (d) {
        case +1: return 0;
        case -1: return 1;
        case +9: return 2;
        case -9: return 3;
        case +10: return 4;
        case -10: return 5;
        case +11: return 6;
        default: return 7;  // -11
    }
}

// The squares a piece on each square reaches on an empty board: by a knight
// step, by a king step, and along each ray.  The capture scan looks for an
// enemy piece among them before it looks at the squares themselves.
struct Reach {
    std::array<std::uint64_t, 64> knight{};
    std::array<std::uint64_t, 64> king{};
    std::array<std::array<std::uint64_t, 64>, 8> ray{};
    // The mailbox square of each bit, and the bit of each mailbox cell (none
    // for the frame).
    std::array<std::uint8_t, 64> square{};
    std::array<std::uint64_t, BoardCells> bitOf{};
};

constexpr bool OnBoard(int s) {
    return s >= SquareAt(0, 0) && s <= SquareAt(7, 7) && ColumnOf(static_cast<Square>(s)) < 8;
}
constexpr std::uint64_t BitOf(int s) {
    return std::uint64_t{1} << BitIndex(RowOf(static_cast<Square>(s)), ColumnOf(static_cast<Square>(s)));
}

inline constexpr Reach Reaches = [] {
    Reach r{};
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const int s = SquareAt(row, column);
            const int i = BitIndex(row, column);
            r.square[i] = static_cast<std::uint8_t>(s);
            r.bitOf[s] = BitOf(s);
            for (int d : {+21, +19, +12, +8, -8, -12, -19, -21})
                if (OnBoard(s + d)) r.knight[i] |= BitOf(s + d);
            for (int d : {+1, -1, +9, -9, +10, -10, +11, -11}) {
                if (OnBoard(s + d)) r.king[i] |= BitOf(s + d);
                for (int t = s + d; OnBoard(t); t += d) r.ray[RaySlot(d)][i] |= BitOf(t);
            }
        }
    }
    return r;
}();

}  // namespace movescan

// Writes the capture (f, t) at slot c, the front of the moves behind the
// captures, whose move goes to slot n; one more capture and one more move.
inline void WriteCaptureFirst(PlySlots& list, int& n, int& c, int f, int t) {
    list.from(n) = list.from(c);
    list.to(n) = list.to(c);
    list.write(c, f, t);
    ++c;
    ++n;
}

// Slider moves from s along each ray in turn.  The full scan writes one move
// per empty square by distance, then the first occupied square when it holds
// an enemy piece.
template <Steps4 Rays, bool CapturesFirst>
inline int WriteRays(const Board& b, PlySlots& list, int s, int n, int& c, const PieceClassTable& enemy) {
    for (int d : Rays) {
        int t = s + d;
        while (b[t] == Empty) {
            list.write(n++, s, t);
            t += d;
        }
        if constexpr (CapturesFirst) {
            if (enemy[b[t]] != 0) WriteCaptureFirst(list, n, c, s, t);
        } else {
            list.write(n, s, t);
            n += enemy[b[t]];
        }
    }
    return n;
}

// The capture scan's slider captures: on each ray, in turn, the first
// occupied square when it holds an enemy piece.  The squares of the ray
// are a bit set, so the nearest occupied one is its lowest bit for a step
// toward higher squares and its highest bit otherwise (i is the slider's
// bit).
template <Steps4 Rays>
inline int WriteRayCaptures(PlySlots& list, int s, int n, int i, std::uint64_t occupied, std::uint64_t enemies) {
    auto ray = [&]<int D>() {
        const std::uint64_t onRay = movescan::Reaches.ray[movescan::RaySlot(D)][i] & occupied;
        if ((onRay & enemies) == 0) return;
        const int first = D > 0 ? std::countr_zero(onRay) : 63 - std::countl_zero(onRay);
        if (((enemies >> first) & 1) != 0) list.write(n++, s, movescan::Reaches.square[first]);
    };
    ray.template operator()<Rays[0]>();
    ray.template operator()<Rays[1]>();
    ray.template operator()<Rays[2]>();
    ray.template operator()<Rays[3]>();
    return n;
}

// Of the pawns of side S, those the capture scan has nothing to write for:
// no enemy piece on a square they take on, not on the row before promotion
// and not on the en-passant row.  Bit 8 x row + column: a step of one row
// and one column is a shift by 9 or 7, and a column mask keeps a shifted
// target from wrapping round to the other edge of the board.
template <Side S>
std::uint64_t IdlePawns(std::uint64_t pawns, std::uint64_t enemies) {
    using T = SideTraits<S>;
    constexpr std::uint64_t firstColumn = 0x0101010101010101ULL, lastColumn = firstColumn << 7;
    constexpr auto rowOf = [](auto onRow) {
        std::uint64_t squares = 0;
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                if (onRow(SquareAt(row, column))) squares |= std::uint64_t{1} << movescan::BitIndex(row, column);
        return squares;
    };
    constexpr std::uint64_t promotionRow =
        rowOf([](int s) { return s >= T::PrePromotionFirst && s <= T::PrePromotionLast; });
    constexpr std::uint64_t enPassantRow = rowOf([](int s) { return T::OnEnPassantRow(s); });
    // The squares from which a pawn takes on an enemy piece: toward the
    // higher column (the target is not on the first column) and the lower.
    const std::uint64_t takers = S == Side::Top ? ((enemies & ~firstColumn) >> 9) | ((enemies & ~lastColumn) >> 7)
                                                : ((enemies & ~lastColumn) << 9) | ((enemies & ~firstColumn) << 7);
    return pawns & ~(takers | promotionRow | enPassantRow);
}

// The moves of the own piece on s (row, column), written from slot n on;
// returns the new count (c counts the captures at the front for
// AllMovesCapturesFirst).  'occupied' and 'enemies' (capture scan only) hold
// the occupied squares and the enemy pieces, by which the capture scan
// passes over pieces that reach no enemy piece.
template <Side S, ScanKind K>
[[gnu::always_inline]] inline int ScanPiece(const Position& pos, PlySlots& list, int ply, int n, int& c, int row,
                                            int column, std::uint64_t occupied, std::uint64_t enemies) {
    using T = SideTraits<S>;
    constexpr bool all = K != ScanKind::CapturesOnly;
    constexpr bool first = K == ScanKind::AllMovesCapturesFirst;
    // Knight and king steps land on an empty or enemy square in the full
    // scan, on an enemy one in the capture scan.
    const PieceClassTable& stepTarget = all ? T::Target : T::Enemy;
    const Board& b = pos.SearchBoard;
    const int s = SquareAt(row, column);
    const int i = movescan::BitIndex(row, column);
    // A step (pawn capture, knight or king step) onto t, kept when 'kept'
    // holds for the piece on t.
    auto step = [&](int t, const PieceClassTable& kept) {
        if constexpr (first) {
            const PieceCode code = b[t];
            if (T::Enemy[code] != 0) {
                WriteCaptureFirst(list, n, c, s, t);
            } else {
                list.write(n, s, t);
                n += kept[code];
            }
        } else {
            list.write(n, s, t);
            n += kept[b[t]];
        }
    };
    switch (b[s] - T::Pawn) {
        case 0: {  // pawn: push, the two captures, double step, en passant
            // The capture scan pushes only onto the promotion row (and
            // visits only the pawns that may have a move to write).
            const int push = all ? 1 : static_cast<int>(s >= T::PrePromotionFirst && s <= T::PrePromotionLast);
            list.write(n, s, s + T::Forward);
            n += push & IsEmpty[b[s + T::Forward]];
            // The diagonal steps are kept only as captures.
            if constexpr (first) {
                if (T::Enemy[b[s + T::CaptureFirst]] != 0) WriteCaptureFirst(list, n, c, s, s + T::CaptureFirst);
                if (T::Enemy[b[s + T::CaptureSecond]] != 0) WriteCaptureFirst(list, n, c, s, s + T::CaptureSecond);
            } else {
                step(s + T::CaptureFirst, T::Enemy);
                step(s + T::CaptureSecond, T::Enemy);
            }
            if constexpr (all) {
                if (T::OnDoubleStepRow(s)) {
                    list.write(n, s, s + T::DoubleStep);
                    n += IsEmpty[b[s + T::Forward]] & IsEmpty[b[s + T::DoubleStep]];
                }
            }
            if (T::OnEnPassantRow(s)) {
                const int ep = pos.EpFile[ply];
                // The en-passant square is empty, so this is no capture for
                // the front of the list (unless a position says otherwise).
                auto enPassant = [&](int t, bool kept) {
                    if constexpr (first) {
                        if (kept && T::Enemy[b[t]] != 0) {
                            WriteCaptureFirst(list, n, c, s, t);
                            return;
                        }
                    }
                    list.write(n, s, t);
                    n += static_cast<int>(kept);
                };
                enPassant(s + T::EpTowardLowerColumn, column - 1 == ep);
                enPassant(s + T::EpTowardHigherColumn, column + 1 == ep);
            }
            break;
        }
        case 1:  // knight
            if constexpr (!all) {
                if ((movescan::Reaches.knight[i] & enemies) == 0) break;
            }
            for (int d : T::KnightSteps) step(s + d, stepTarget);
            break;
        case 2:  // bishop
            if constexpr (all)
                n = WriteRays<T::BishopRays, first>(b, list, s, n, c, T::Enemy);
            else
                n = WriteRayCaptures<T::BishopRays>(list, s, n, i, occupied, enemies);
            break;
        case 3:  // rook
            if constexpr (all)
                n = WriteRays<T::RookRays, first>(b, list, s, n, c, T::Enemy);
            else
                n = WriteRayCaptures<T::RookRays>(list, s, n, i, occupied, enemies);
            break;
        case 4:  // queen: bishop rays, then rook rays
            if constexpr (all) {
                n = WriteRays<T::BishopRays, first>(b, list, s, n, c, T::Enemy);
                n = WriteRays<T::RookRays, first>(b, list, s, n, c, T::Enemy);
            } else {
                n = WriteRayCaptures<T::BishopRays>(list, s, n, i, occupied, enemies);
                n = WriteRayCaptures<T::RookRays>(list, s, n, i, occupied, enemies);
            }
            break;
        default: {  // king: steps, then king-side and queen-side castling
            if constexpr (!all) {
                if ((movescan::Reaches.king[i] & enemies) == 0) break;
            }
            for (int d : T::KingSteps) step(s + d, stepTarget);
            if constexpr (all) {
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
            }
            break;
        }
    }
    return n;
}

// Writes the moves of side S in scan order, sets PieceCount and returns the
// count; 'captures' receives the number of captures at the front (for
// AllMovesCapturesFirst; 0 otherwise).  The board's occupied squares and
// each side's pieces are first gathered into bit sets; then only the side's
// own pieces are visited.
template <Side S, ScanKind K>
int ScanMoves(Position& pos, PlySlots list, int ply, int& captures) {
    const BoardSets sets = BoardSetsOf(pos.SearchBoard);
    const std::uint64_t enemies = S == Side::Top ? sets.bottom : sets.top;
    std::uint64_t visited = S == Side::Top ? sets.top : sets.bottom;
    if constexpr (K == ScanKind::CapturesOnly) {
        // The capture scan passes over the pawns that take nothing, stand
        // before no promotion and cannot take en passant.
        visited &= ~IdlePawns<S>(SquaresHolding(pos.SearchBoard, SideTraits<S>::Pawn), enemies);
    }
    int n = 0;
    int c = 0;
    for (std::uint64_t own = visited; own != 0; own &= own - 1) {
        const int i = std::countr_zero(own);
        n = ScanPiece<S, K>(pos, list, ply, n, c, i >> 3, i & 7, sets.occupied, enemies);
    }
    pos.PieceCount = static_cast<std::uint8_t>(CountBits(sets.occupied));
    captures = c;
    return n;
}

template <Side S, ScanKind K>
int ScanMoves(Position& pos, PlySlots list, int ply) {
    int captures = 0;
    return ScanMoves<S, K>(pos, list, ply, captures);
}

// Sorts the c captures at the front of the list by exchange score, best for
// side S first: the victim's value plus a tenth of the mover's, so the
// biggest victim comes first and, among equal victims, the cheapest mover.
// A selection sort; equal scores keep their holder.  Returns how many of
// them are good captures.
template <Side S>
int SortCaptures(const Board& b, PlySlots list, int c) {
    using T = SideTraits<S>;
    std::array<int, MoveSlots> score;
    for (int i = 0; i < c; ++i) score[i] = PieceValue[b[list.to(i)]] + PieceValueTenth[b[list.from(i)]];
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
    int good = 0;
    while (good < c && T::BetterCapture(score[good], T::GoodCaptureLimit)) ++good;
    return good;
}

}  // namespace tarvolen
