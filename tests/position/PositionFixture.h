// Test positions from FEN-like text.
//
// A position is set up with Flipped 0: rank 8 on internal row 0, file a on
// column 0, Black as the top side (codes 1..6) and White as the bottom side
// (codes 11..16).  Turned() gives the same real position with the board
// turned by half a turn (Flipped 1), so that every case can be run in both
// orientations.  Squares are named by real coordinates through Sq(), which
// follows the position's orientation.
#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/Orientation.h"
#include "position/Position.h"
#include "search/classic/SearchState.h"
#include "support/MirrorFen.h"

namespace tarvolen::testing {

inline constexpr std::string_view StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Internal square of a real square name ("e4") under an orientation.
inline int SquareOf(std::uint8_t flipped, std::string_view name) {
    const int f = name[0] - 'a';
    const int r = name[1] - '1';
    return flipped == 0 ? 21 + 10 * (7 - r) + f : 21 + 10 * r + (7 - f);
}

// Piece code of a FEN letter under an orientation (Black is the top side
// when not flipped); '.' or ' ' is Empty.
inline PieceCode CodeOf(std::uint8_t flipped, char letter) {
    if (letter == '.' || letter == ' ') return Empty;
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    const std::string_view kinds = "pnbrqk";
    const auto kind = kinds.find(lower);
    if (kind == std::string_view::npos) return Empty;
    const bool black = std::islower(static_cast<unsigned char>(letter)) != 0;
    const bool top = (black && flipped == 0) || (!black && flipped == 1);
    return static_cast<PieceCode>((top ? 1 : 11) + kind);
}

// Castling digits from FEN letters ("KQkq", "-") under an orientation.
inline std::uint8_t CastleOf(std::uint8_t flipped, std::string_view letters) {
    int white = 0, black = 0;
    for (char c : letters) {
        if (c == 'K') white |= 1;
        if (c == 'Q') white |= 2;
        if (c == 'k') black |= 1;
        if (c == 'q') black |= 2;
    }
    return static_cast<std::uint8_t>(flipped == 0 ? black * 10 + white : white * 10 + black);
}

// Fills every board with Border and Empty and the per-ply state as a new
// game does (no pieces).
inline void ClearPosition(Position& pos) {
    pos.GameBoard.fill(Border);
    pos.SearchBoard.fill(Border);
    pos.LineBoard.fill(Border);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            pos.GameBoard[SquareAt(row, column)] = Empty;
            pos.SearchBoard[SquareAt(row, column)] = Empty;
        }
    pos.Flipped = 0;
    pos.SideToMove = 0;
    pos.LastMoveIndex.fill(NoMoves);
    pos.CastleRights.fill(0);
    pos.EpFile.fill(10);
    pos.TopInCheck.fill(0);
    pos.BottomInCheck.fill(0);
    pos.TopKingSquare.fill(0);
    pos.BottomKingSquare.fill(0);
    pos.Moves.From.fill(21);
    pos.Moves.To.fill(21);
    pos.Moves.Promotion.fill(5);
    pos.SquareBackup.fill(Border);
    pos.CurrentPly = 1;
}

// Copies the game position to SearchBoard and ply 0 to ply 1 (castling, en
// passant, king squares, check flags), as before the first move of a search.
inline void PreparePly1(Position& pos) {
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopKingSquare[0] = pos.TopKingSquare[1] = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
    pos.BottomKingSquare[0] = pos.BottomKingSquare[1] =
        static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
    pos.TopInCheck[1] = pos.TopInCheck[0];
    pos.BottomInCheck[1] = pos.BottomInCheck[0];
    pos.CurrentPly = 1;
}

// Sets up a position from FEN text (placement, side, castling, en passant)
// with Flipped 0.  The en-passant column is kept only when an enemy pawn
// stands beside the pawn that has just double-stepped, as the engine does.
inline void SetUpFen(Position& pos, std::string_view fen) {
    ClearPosition(pos);
    std::vector<std::string> fields;
    std::string field;
    for (char c : fen) {
        if (c == ' ') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    int row = 0, column = 0;
    for (char c : fields.at(0)) {
        if (c == '/') {
            ++row;
            column = 0;
        } else if (c >= '1' && c <= '8') {
            column += c - '0';
        } else {
            pos.GameBoard[SquareAt(row, column)] = CodeOf(0, c);
            ++column;
        }
    }
    pos.SideToMove = (fields.size() > 1 && fields[1] == "b") ? 1 : 0;
    pos.CastleRights[0] = fields.size() > 2 ? CastleOf(0, fields[2]) : 0;
    pos.EpFile[0] = 10;
    if (fields.size() > 3 && fields[3] != "-") {
        // The pawn that double-stepped stands one rank beyond the ep square.
        const int file = fields[3][0] - 'a';
        const char passedRank = fields[3][1];
        const std::string pawnSquare{static_cast<char>('a' + file), passedRank == '3' ? '4' : '5'};
        const int s = SquareOf(0, pawnSquare);
        const PieceCode enemy = passedRank == '3' ? TopPawn : BottomPawn;
        if (pos.GameBoard[s - 1] == enemy || pos.GameBoard[s + 1] == enemy)
            pos.EpFile[0] = static_cast<std::uint8_t>(file);
    }
    pos.TopInCheck[0] = TopKingInCheck(pos.GameBoard);
    pos.BottomInCheck[0] = BottomKingInCheck(pos.GameBoard);
    // A side without a king counts as in check; tests without kings want 0.
    if (FindKing<Side::Top>(pos.GameBoard) == 0) pos.TopInCheck[0] = 0;
    if (FindKing<Side::Bottom>(pos.GameBoard) == 0) pos.BottomInCheck[0] = 0;
    PreparePly1(pos);
}

// An empty board (Flipped 0) with the given internal squares filled.
inline std::unique_ptr<Position> FromSquares(const std::vector<std::pair<int, PieceCode>>& pieces) {
    auto pos = std::make_unique<Position>();
    ClearPosition(*pos);
    for (const auto& [square, code] : pieces) pos->GameBoard[square] = code;
    PreparePly1(*pos);
    return pos;
}

// Writes (from, to, promotion) into slot 0 of the ply and makes it there,
// after saving the position of the ply.
inline void PlayAt(Position& pos, int ply, int from, int to, int promotion = 5) {
    pos.Moves.from(0, ply) = static_cast<std::uint8_t>(from);
    pos.Moves.to(0, ply) = static_cast<std::uint8_t>(to);
    pos.Moves.promotion(0, ply) = static_cast<std::uint8_t>(promotion);
    SavePosition(pos, static_cast<std::uint8_t>(ply));
    MakeMove(pos, 0, static_cast<std::uint8_t>(ply));
}

// The same with real square names ("e2e4") under the position's orientation.
inline void PlayNamed(Position& pos, int ply, std::string_view move, int promotion = 5) {
    PlayAt(pos, ply, SquareOf(pos.Flipped, move.substr(0, 2)), SquareOf(pos.Flipped, move.substr(2, 2)), promotion);
}

inline std::unique_ptr<Position> FromFen(std::string_view fen) {
    auto pos = std::make_unique<Position>();
    SetUpFen(*pos, fen);
    return pos;
}

// Turns the game position by half a turn with colours exchanged (the real
// position stays the same) and prepares ply 1 again.
inline void Turn(Position& pos) {
    TurnPosition(pos);
    PreparePly1(pos);
}

inline std::unique_ptr<Position> Turned(std::string_view fen) {
    auto pos = FromFen(fen);
    Turn(*pos);
    return pos;
}

// The position of the FEN text in the given orientation.
inline std::unique_ptr<Position> InOrientation(std::string_view fen, std::uint8_t flipped) {
    return flipped == 0 ? FromFen(fen) : Turned(fen);
}

// A search state with nothing to order by: killers unset (1/1), no hash
// move, no previous move, no null move.
inline SearchState QuietSearchState() {
    SearchState state;
    state.Killer1.fill(MovePair{1, 1});
    state.Killer2.fill(MovePair{1, 1});
    state.HashMove = MovePair{21, 21};
    state.SearchMoveIndex.fill(0);
    state.NullMoveMarker.fill(NullMoveStage::None);
    return state;
}

struct Listed {
    int from;
    int to;
    int promotion;
    bool operator==(const Listed&) const = default;
};
inline void PrintTo(const Listed& m, std::ostream* os) {
    *os << m.from << "-" << m.to << "/" << m.promotion;
}

// Slots 0..last of a ply's list as (from, to, promotion) triples.
inline std::vector<Listed> ListOf(const Position& pos, int ply, int last) {
    std::vector<Listed> out;
    if (last == NoMoves) return out;
    for (int i = 0; i <= last; ++i)
        out.push_back(Listed{pos.Moves.from(i, ply), pos.Moves.to(i, ply), pos.Moves.promotion(i, ply)});
    return out;
}

// Slots 0..last as (from, to) pairs.
inline std::vector<std::pair<int, int>> PairsOf(const Position& pos, int ply, int last) {
    std::vector<std::pair<int, int>> out;
    if (last == NoMoves) return out;
    for (int i = 0; i <= last; ++i) out.emplace_back(pos.Moves.from(i, ply), pos.Moves.to(i, ply));
    return out;
}

}  // namespace tarvolen::testing
