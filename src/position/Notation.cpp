/*
 * Builds move texts from a from- and to-square. MoveToText gives the four-character coordinate
 * form through AppendSquareName. MoveToSan builds the algebraic text on top of that, reading the
 * mover and the victim from SearchBoard, so it must run before the move is made. Two helpers
 * decide whether another piece with the same code also reaches the target.
 */
#include "position/Notation.h"

#include <array>

#include "position/Orientation.h"

namespace tarvolen {

namespace {

// Another piece with the same code at one of the squares from which a piece
// of its kind reaches 'to' (pins are not considered).
bool ReachedByKnight(const Board& b, int from, int to, PieceCode code) {
    // These are the knight steps on the 10-wide mailbox; from any playing square they stay within
    // the 121 cells.
    constexpr std::array<int, 8> jumps{-21, -19, -8, +21, +12, +19, +8, -12};
    for (int d : jumps)
        if (b[to + d] == code && to + d != from) return true;
    return false;
}

template <std::size_t N>
bool ReachedAlong(const Board& b, int from, int to, PieceCode code, const std::array<int, N>& rays) {
    for (int d : rays) {
        int t = to + d;
        while (b[t] == Empty) t += d;
        if (b[t] == code && t != from) return true;
    }
    return false;
}

}  // namespace

MoveText MoveToText(const Position& pos, std::uint8_t from, std::uint8_t to) {
    char a[2], b[2];
    AppendSquareName(pos, from, a);
    AppendSquareName(pos, to, b);
    MoveText text;
    text.append(a[0]).append(a[1]).append(b[0]).append(b[1]);
    return text;
}

SanText MoveToSan(const Position& pos, std::uint8_t from, std::uint8_t to, std::uint8_t promotion) {
    constexpr std::array<int, 4> diagonals{+11, +9, -11, -9};
    constexpr std::array<int, 4> lines{+1, -1, +10, -10};
    const Board& b = pos.SearchBoard;
    const MoveText coord = MoveToText(pos, from, to);
    const PieceCode piece = b[from];
    const PieceCode target = b[to];
    // Kind 1..6 = pawn..king for either side.
    const int kind = piece > 10 ? piece - 10 : piece;

    SanText text;
    constexpr std::array<char, 7> letters{'\0', '\0', 'N', 'B', 'R', 'Q', 'K'};
    if (kind >= 2 && kind <= 6) text.append(letters[kind]);

    bool enPassant = false;
    if (kind == 1) {
        if (target != Empty) {
            // For a pawn capture the from-file is written here, and the x is added below with the
            // target.
            text.append(coord.at(1));
        } else if (ColumnOf(to) != ColumnOf(from)) {
            // A diagonal pawn step onto an empty square is en passant, so its x is written here
            // and the text ends in ep, e.g. exd6ep.
            text.append(coord.at(1)).append('x');
            enPassant = true;
        }
    }

    bool ambiguous = false;
    if (kind == 2) ambiguous = ReachedByKnight(b, from, to, piece);
    if (kind == 3 || kind == 5) ambiguous = ambiguous || ReachedAlong(b, from, to, piece, diagonals);
    if (kind == 4 || kind == 5) ambiguous = ambiguous || ReachedAlong(b, from, to, piece, lines);
    // When the move is ambiguous the whole from-square is written, with '-' when the move is
    // quiet: Nb1-d2, or Nb1xd2 on a capture.
    if (ambiguous) {
        text.append(coord.at(1)).append(coord.at(2));
        if (target == Empty) text.append('-');
    }

    if (target != Empty) text.append('x');
    text.append(coord.at(3)).append(coord.at(4));
    if (enPassant) text.append("ep");

    // Top pawns promote on squares 91..98 and bottom pawns on 21..28; any promotion code other
    // than knight, bishop or rook gives =Q.
    const bool promotes = (piece == TopPawn && to > 90) || (piece == BottomPawn && to < 29);
    if (promotes) {
        switch (promotion) {
            case TopKnight:
            case BottomKnight: text.append("=N"); break;
            case TopBishop:
            case BottomBishop: text.append("=B"); break;
            case TopRook:
            case BottomRook: text.append("=R"); break;
            default: text.append("=Q"); break;
        }
    }

    // Only a king move starts with K; its step from the real e-file to the g- or c-file becomes
    // castling.
    if (text.at(1) == 'K') {
        if (coord == "e1g1" || coord == "e8g8") return SanText("O-O");
        if (coord == "e1c1" || coord == "e8c8") return SanText("O-O-O");
    }
    return text;
}

}  // namespace tarvolen
