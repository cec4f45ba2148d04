// The position model shared by the whole engine.
//
// The board is a 10x12 mailbox of 121 cells (playing squares 21..28, 31..38,
// ..., 91..98; everything else holds Border).  It is stored by role, not by
// colour: the engine always plays the top side (codes 1..6, moving toward
// higher square numbers), the opponent the bottom side (codes 11..16).
// Flipped says which real colour the top side is: 0 Black (row 0 is rank 8,
// column 0 is file a), 1 White (the board turned by half a turn: row 0 is
// rank 1, column 0 is file h).
//
// Per-ply state has 61 entries (plies 0..60): ply 0 is the position on the game
// board, the root move list is at ply 1, and making a move at ply p reads ply p
// and writes ply p+1.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace tarvolen {

using Square = std::uint8_t;
using PieceCode = std::uint8_t;

// Piece codes.  A code below 10 is a top piece; above 10 a bottom piece or
// the border.
inline constexpr PieceCode TopPawn = 1, TopKnight = 2, TopBishop = 3, TopRook = 4, TopQueen = 5, TopKing = 6;
inline constexpr PieceCode BottomPawn = 11, BottomKnight = 12, BottomBishop = 13, BottomRook = 14,
                           BottomQueen = 15, BottomKing = 16;
inline constexpr PieceCode Empty = 10;
inline constexpr PieceCode Border = 18;

inline constexpr int BoardCells = 121;
inline constexpr int PlyCount = 61;       // plies 0..60
inline constexpr int MoveSlots = 257;     // slots 0..256 of each ply's move list
inline constexpr std::uint8_t NoMoves = 250;
// Plies 57..59 lie beyond the deepest ply the search enters: move
// pre-scoring, the book's move check and the thinking output make their
// moves there (at ScratchPly, the position after it at ScratchPly + 1).
inline constexpr std::uint8_t ScratchPly = 58;
inline constexpr int HistoryEntries = 171;  // repetition history, indices 0..170
inline constexpr int RecordEntries = 1201;  // game record, half-moves 0..1200

using Board = std::array<PieceCode, BoardCells>;
template <typename T>
using PlyArray = std::array<T, PlyCount>;

// Playing square of internal row 0..7 (from the top) and column 0..7 (from the left).
constexpr Square SquareAt(int row, int column) { return static_cast<Square>(21 + 10 * row + column); }
constexpr int RowOf(Square s) { return (s - 21) / 10; }
constexpr int ColumnOf(Square s) { return (s - 21) % 10; }

// A move as the search and the hash table keep it: from- and to-square.
struct MovePair {
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    bool operator==(const MovePair&) const = default;
};

// No square: no move list ever holds square 0.
inline constexpr Square NoSquare = 0;
// "No move" where a move is kept as a pair: from = to, which no move has
// (the hash table's empty entries and the best move of a fresh node).
inline constexpr Square NoMoveSquare = 21;
inline constexpr MovePair NoMove{NoMoveSquare, NoMoveSquare};
// What a killer slot holds before any quiet move refuted anything: squares
// in the border, which no piece ever stands on.
inline constexpr MovePair NoKiller{1, 1};

// EpFile when no pawn can be taken en passant.
inline constexpr std::uint8_t NoEnPassant = 10;
// CastleRights when both sides may still castle on both wings.
inline constexpr std::uint8_t AllCastlingRights = 33;

// The per-ply move lists: three parallel byte arrays addressed
// ply x 257 + slot, so that the slots of one ply's list lie next to each
// other.
struct MoveList {
    std::array<std::uint8_t, MoveSlots * PlyCount> From{};
    std::array<std::uint8_t, MoveSlots * PlyCount> To{};
    // The piece a pawn becomes when the move reaches the last row; values
    // outside the side's knight..queen range mean a queen.
    std::array<std::uint8_t, MoveSlots * PlyCount> Promotion{};

    static constexpr int Index(int slot, int ply) {
        assert(slot >= 0 && slot < MoveSlots && ply >= 0 && ply < PlyCount);
        return ply * MoveSlots + slot;
    }
    std::uint8_t& from(int slot, int ply) { return From[Index(slot, ply)]; }
    std::uint8_t& to(int slot, int ply) { return To[Index(slot, ply)]; }
    std::uint8_t& promotion(int slot, int ply) { return Promotion[Index(slot, ply)]; }
    std::uint8_t from(int slot, int ply) const { return From[Index(slot, ply)]; }
    std::uint8_t to(int slot, int ply) const { return To[Index(slot, ply)]; }
    std::uint8_t promotion(int slot, int ply) const { return Promotion[Index(slot, ply)]; }
};

// One position of the game, for repetition claims and the search's draw test.
// Besides key, lock and side the castling rights and en-passant column are kept,
// because the key adds those two as plain numbers and different pairs can give
// the same sum.
struct HistoryEntry {
    std::uint32_t key = 0;
    std::uint16_t lock = 0;
    std::uint8_t side = 0;
    std::uint8_t castle = 0;
    std::uint8_t ep = 0;
    // The 64-bit key of the position (Zobrist.h), side to move included.
    std::uint64_t zobrist = 0;
};

struct Position {
    Board GameBoard{};     // the game as the players see it
    Board SearchBoard{};   // working copy for generation, make/unmake, attacks, evaluation
    Board LineBoard{};     // keeps SearchBoard's squares while the thinking output replays a line

    std::uint8_t Flipped = 0;     // 0: top side is Black; 1: top side is White
    std::uint8_t SideToMove = 0;  // real colour to move: 0 White, 1 Black

    // Two decimal digits: tens = top side's rights, units = bottom side's;
    // each digit 0 none, 1 king side, 2 queen side, 3 both.
    PlyArray<std::uint8_t> CastleRights{};
    // Column 0..7 of a pawn that has just double-stepped next to an opposing
    // pawn; 10 when there is none.
    PlyArray<std::uint8_t> EpFile{};
    PlyArray<std::uint8_t> TopKingSquare{};
    PlyArray<std::uint8_t> BottomKingSquare{};
    // Nonzero when that side's king is attacked (0/1 at ply 0, an attacker
    // count inside the search).
    PlyArray<std::uint8_t> TopInCheck{};
    PlyArray<std::uint8_t> BottomInCheck{};
    PlyArray<std::uint8_t> LastMoveIndex{};  // last slot of the ply's list, NoMoves when empty

    MoveList Moves;
    // Saved playing squares per ply, addressed ply x 121 + square: one
    // ply's copy is laid out like the board itself.
    std::array<std::uint8_t, BoardCells * PlyCount> SquareBackup{};

    std::uint8_t GeneratedCount = 0;  // moves produced by the last generator call
    std::uint8_t PieceCount = 0;      // occupied playing squares seen by the last generator call
    std::uint8_t CurrentPly = 0;

    // Half-moves since the last capture or pawn move; also the index of the
    // newest repetition-history entry.
    std::uint8_t HalfmoveClock = 0;
    std::array<HistoryEntry, HistoryEntries> PositionHistory{};

    // From- and to-square of every half-move, in the orientation of its time.
    std::array<std::uint8_t, RecordEntries> GameRecordFrom{};
    std::array<std::uint8_t, RecordEntries> GameRecordTo{};
    // Flipped at the time of each half-move, so that the record can be read
    // in real coordinates even after the board was turned during the game.
    std::array<std::uint8_t, RecordEntries> GameRecordFlipped{};
    std::int16_t GameMoveCount = 0;

    static constexpr int BackupIndex(int square, int ply) {
        assert(square >= 0 && square < BoardCells && ply >= 0 && ply < PlyCount);
        return ply * BoardCells + square;
    }
    std::uint8_t& backup(int square, int ply) { return SquareBackup[BackupIndex(square, ply)]; }
    std::uint8_t backup(int square, int ply) const { return SquareBackup[BackupIndex(square, ply)]; }

    // The top side is the engine's side; it is to move exactly when the real
    // colour to move is the colour it plays.
    bool topToMove() const { return (Flipped == 0 && SideToMove == 1) || (Flipped == 1 && SideToMove == 0); }
};

// ---------------------------------------------------------------------------
// Piece-class tables: 65 bytes indexed by piece code, 1 for the listed codes.
// Generators keep a written candidate by adding the table entry of its target
// instead of branching.
using PieceClassTable = std::array<std::uint8_t, 65>;

namespace detail {
constexpr PieceClassTable MakeClass(int lo, int hi, int extra = -1) {
    PieceClassTable t{};
    for (int c = lo; c <= hi; ++c) t[c] = 1;
    if (extra >= 0) t[extra] = 1;
    return t;
}
}  // namespace detail

inline constexpr std::array<PieceClassTable, 19> IsPiece = [] {
    std::array<PieceClassTable, 19> all{};
    for (int c = 1; c <= 16; ++c)
        if (c <= 6 || c >= 11) all[c] = detail::MakeClass(c, c);
    return all;
}();
inline constexpr PieceClassTable TopTarget = detail::MakeClass(10, 16);          // empty or bottom piece
inline constexpr PieceClassTable BottomTarget = detail::MakeClass(1, 6, Empty);  // empty or top piece
inline constexpr PieceClassTable IsEmpty = detail::MakeClass(Empty, Empty);
inline constexpr PieceClassTable IsBottomPiece = detail::MakeClass(11, 16);
inline constexpr PieceClassTable IsTopPiece = detail::MakeClass(1, 6);
inline constexpr PieceClassTable IsBorder = detail::MakeClass(Border, Border);

// Exchanges the colour of a piece code: 1..6 <-> 11..16; Empty and Border stay.
constexpr PieceCode ColourSwap(PieceCode code) {
    if (code >= 1 && code <= 6) return static_cast<PieceCode>(code + 10);
    if (code >= 11 && code <= 16) return static_cast<PieceCode>(code - 10);
    return code;
}

}  // namespace tarvolen
