/*
 * Turns a text list of game lines into the text of the opening book. ReadOpeningList splits the
 * list into lines, drops carriage returns, comments and blank lines, and hands each line to
 * EncodeOpeningLine. EncodeOpeningLine replays the line move by move on a LinePlayer, so only
 * legal moves reach the encoded text. BookEntries sorts the encoded lines and keeps only those
 * that no other line continues. ExaminedBookEntries pads them so the examined entries fill whole
 * lines, and BookText writes them three to a line with the last entry tripled. Each stage takes
 * the previous stage's result, and none keeps state between calls.
 */
#include "frontend/BookBuilder.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "frontend/Book.h"
#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/Position.h"

namespace tarvolen {

namespace {

// A game from the initial position played on the engine's own board in normal
// orientation (Flipped = 0): White is the bottom side and moves first.
class LinePlayer {
public:
    LinePlayer() : pos_(std::make_unique<Position>()) {
        Position& p = *pos_;
        // Both boards start as Border everywhere, so the 8x8 area filled below is surrounded by
        // squares that no move can enter. Only the search board receives pieces, and ply 1, where
        // every move is generated and made, gets its castling rights and en-passant file.
        p.GameBoard.fill(Border);
        p.SearchBoard.fill(Border);
        static constexpr std::array<PieceCode, 8> blackBackRow{4, 2, 3, 5, 6, 3, 2, 4};
        static constexpr std::array<PieceCode, 8> whiteBackRow{14, 12, 13, 15, 16, 13, 12, 14};
        for (int column = 0; column < 8; ++column) {
            p.SearchBoard[SquareAt(0, column)] = blackBackRow[column];
            p.SearchBoard[SquareAt(1, column)] = TopPawn;
            for (int row = 2; row <= 5; ++row) p.SearchBoard[SquareAt(row, column)] = Empty;
            p.SearchBoard[SquareAt(6, column)] = BottomPawn;
            p.SearchBoard[SquareAt(7, column)] = whiteBackRow[column];
        }
        p.Flipped = 0;
        p.CastleRights[1] = AllCastlingRights;
        p.EpFile[1] = NoEnPassant;
    }

    // Plays the move of the side to move; false when it is not legal.
    bool play(Square from, Square to) {
        // White is the bottom side here. The turn passes only on a legal move, so after a refused
        // move the same side is still to move.
        const bool ok = whiteToMove_ ? playFor<Side::Bottom>(from, to) : playFor<Side::Top>(from, to);
        if (ok) whiteToMove_ = !whiteToMove_;
        return ok;
    }

    PieceCode pieceOn(Square s) const { return pos_->SearchBoard[s]; }

private:
    template <Side S>
    bool playFor(Square from, Square to) {
        Position& p = *pos_;
        p.TopInCheck[1] = TopKingInCheck(p.SearchBoard);
        p.BottomInCheck[1] = BottomKingInCheck(p.SearchBoard);
        // The check flags are set just before this so that generation at ply 1 has them. NoMoves
        // means the side has no move at all.
        const std::uint8_t last = GenerateMoves<S>(p, OrderingHints{}, 1);
        if (last == NoMoves) return false;
        int slot = -1;
        // The search takes the first generated move with the same from and to squares; no
        // promotion piece is compared.
        for (int i = 0; i <= last && slot < 0; ++i)
            if (p.Moves.from(i, 1) == from && p.Moves.to(i, 1) == to) slot = i;
        if (slot < 0) return false;
        // The position is saved before the move, so a move that leaves the mover's own king
        // attacked can be undone. Legality is tested only here, after the move is made.
        SavePosition(p, 1);
        MakeMove(p, static_cast<std::uint8_t>(slot), 1);
        if (KingInCheck<S>(p.SearchBoard) != 0) {
            RestorePosition(p, 1);
            return false;
        }
        // The castling rights and en-passant file that stand at ply 2 after the move become ply
        // 1's, so the next call generates from the new position's rights.
        p.CastleRights[1] = p.CastleRights[2];
        p.EpFile[1] = p.EpFile[2];
        return true;
    }

    std::unique_ptr<Position> pos_;
    bool whiteToMove_ = true;
};

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// Square of a real square name in normal orientation.
Square SquareNamed(char file, char rank) { return SquareAt('8' - rank, file - 'a'); }


}  // namespace

bool EncodeOpeningLine(std::string_view line, std::string& encoded, std::string& problem) {
    encoded.clear();
    problem.clear();
    const std::vector<std::string_view> moves = SplitWords(line);
    // The length is checked before any move is played, so an overlong line is refused even when
    // all its moves are legal.
    if (static_cast<int>(moves.size()) > MaxBookLineHalfMoves) {
        problem = "more than " + std::to_string(MaxBookLineHalfMoves) + " half-moves";
        return false;
    }
    LinePlayer game;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const std::string_view move = moves[i];
        const std::string where = "half-move " + std::to_string(i + 1) + " '" + std::string(move) + "'";
        // This checks shape only, as in e2e4 or e7e8q: each square must be a file from a to h and
        // a rank from 1 to 8.
        const bool shaped = (move.size() == 4 || move.size() == 5) && IsFile(move[0]) && IsRank(move[1]) &&
                            IsFile(move[2]) && IsRank(move[3]);
        if (!shaped) {
            problem = where + " is not a coordinate move";
            return false;
        }
        // Row 0 is rank 8, so e2 gives row 6 and column 4.
        const Square from = SquareNamed(move[0], move[1]), to = SquareNamed(move[2], move[3]);
        const PieceCode piece = game.pieceOn(from);
        // A promotion is recognised from the piece on the from-square and the destination rank: a
        // bottom (White) pawn reaching 8, or a top pawn reaching 1.
        const bool promotes = (piece == BottomPawn && move[3] == '8') || (piece == TopPawn && move[3] == '1');
        // A fifth letter is accepted only as 'q' on a promotion. A four-letter promotion is
        // accepted and goes to play like any other move.
        if (move.size() == 5 && !(promotes && move[4] == 'q')) {
            problem = where + (promotes ? ": the book promotes to a queen only" : " has a letter after its squares");
            return false;
        }
        // On any failure, 'encoded' keeps the half-moves accepted so far. ReadOpeningList uses it
        // only when true comes back.
        if (!game.play(from, to)) {
            problem = where + " is not legal";
            return false;
        }
        // In normal orientation, e2e4 becomes 'U' then 'E', that is 33+52 and 33+36.
        encoded += SquareToBookChar(from, 0);
        encoded += SquareToBookChar(to, 0);
    }
    return true;
}

OpeningList ReadOpeningList(std::string_view text) {
    OpeningList list;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line needs no line end. A final line end adds no empty line, because the loop
        // stops once start reaches the size.
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Line numbers count every line, blank and comment-only lines included, so each problem
        // points at the list's own line.
        ++number;
        // The carriage return is dropped before the comment is cut, so a line that ends in a
        // comment followed by a CR is still cleaned.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t comment = line.find('#');
        if (comment != std::string_view::npos) line = line.substr(0, comment);
        // Lines that hold only blanks once the comment is removed are skipped without reporting a
        // problem.
        if (SplitWords(line).empty()) continue;
        std::string encoded, problem;
        if (EncodeOpeningLine(line, encoded, problem))
            list.lines.push_back(encoded);
        else
            list.problems.push_back("line " + std::to_string(number) + ": " + problem);
    }
    return list;
}

std::vector<std::string> BookEntries(std::vector<std::string> lines) {
    // Without this step, a list holding only an empty line would yield one empty entry. In any
    // other list, an empty line would begin its neighbour and drop out anyway.
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    std::sort(lines.begin(), lines.end());
    // In sorted order every line that begins another comes right before a line
    // it begins (a repeat included).
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Example: the sorted lines A, A, AB keep only AB, because the first A begins the second
        // and the second A begins AB.
        const bool beginsNext = i + 1 < lines.size() && lines[i + 1].compare(0, lines[i].size(), lines[i]) == 0;
        if (!beginsNext) entries.push_back(lines[i]);
    }
    return entries;
}

std::vector<std::string> ExaminedBookEntries(const std::vector<std::string>& entries) {
    std::vector<std::string> examined = entries;
    if (entries.empty()) return examined;
    // The reader examines 3 x (lines - 1) + 1 entries: one or two single-move
    // entries of the most common first move make up the difference.
    const std::size_t missing = (3 - (entries.size() - 1) % 3) % 3;
    if (missing == 0) return examined;
    std::map<std::string, int> firstMoves;
    // Entries are counted by their first half-move, the first two characters. The map iterates in
    // key order, and the strict comparison keeps the first key on a tie.
    for (const std::string& entry : entries) ++firstMoves[entry.substr(0, 2)];
    std::string favourite;
    int most = 0;
    for (const auto& [move, count] : firstMoves)
        if (count > most) {
            favourite = move;
            most = count;
        }
    // A single move sorts before every line it begins, at the front of its run.
    const auto at = std::lower_bound(examined.begin(), examined.end(), favourite);
    examined.insert(at, missing, favourite);
    return examined;
}

std::string BookText(const std::vector<std::string>& entries) {
    const std::vector<std::string> examined = ExaminedBookEntries(entries);
    std::string text;
    if (examined.empty()) return text;
    auto entry = [](const std::string& moves) { return moves + BookEntryEnd + ' '; };
    // This writes every entry but the last, three per line. The padding makes their number a
    // multiple of three, so each written line is full.
    for (std::size_t i = 0; i + 1 < examined.size(); ++i) {
        text += entry(examined[i]);
        if (i % 3 == 2) text += '\n';
    }
    // Of the last line only the first entry is examined.
    const std::string last = entry(examined.back());
    // The last entry fills the final line three times, and only its first copy is examined. With a
    // single entry, this is the only line written.
    text += last + last + last + '\n';
    return text;
}

}  // namespace tarvolen
