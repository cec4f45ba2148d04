// The opening book "Tarvolen.bk": a text file of whole game lines from the
// initial position, looked up by the sequence of moves played so far.
//
// Encoding.  A square is one character, 33 + 8 x row + file, with file 0..7
// for a..h and row 0..7 for ranks 8 down to 1 (a8 '!', h8 '(', a1 'Y', h1 '`'),
// always in real board coordinates.  A half-move is two characters (from, to;
// a promotion is always to a queen), an entry is the half-moves of one game
// line followed by 'e' and one blank, and every text line holds three entries.
// Characters from 'c' upward never stand for a square.
//
// Reading.  The file is read line by line into a fixed text; nothing of it is
// kept between lookups.  After every entry the walk stops when the file has no
// character left, so of the last line only its first entry is ever examined.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "position/Game.h"
#include "position/Position.h"
#include "runtime/Random.h"
#include "runtime/Files.h"
#include "runtime/Text.h"

namespace tarvolen {

// Entries 0..30000 are examined at most.
inline constexpr int LastBookEntryIndex = 30000;
inline constexpr int MaxBookEntries = LastBookEntryIndex + 1;
// The book is no longer consulted once the game has this many half-moves.
inline constexpr int BookMoveLimit = 50;
// The ply whose move list the lookup uses to check a book move.
inline constexpr std::uint8_t BookScratchPly = ScratchPly;
// Ends an entry; no square character reaches 'c' or above.
inline constexpr char BookEntryEnd = 'e';
inline constexpr char FirstNonSquareChar = 'c';

// Book character of a board square under the given orientation.
constexpr char SquareToBookChar(Square s, std::uint8_t flipped) {
    const int row = RowOf(s), column = ColumnOf(s);
    int v = 8 * row + column;
    if (flipped == 1) v = 63 - v;
    return static_cast<char>(33 + v);
}

// Board square of a book character under the given orientation; 0 (a square
// no move list holds) when the character names no square.
constexpr Square BookCharToSquare(char c, std::uint8_t flipped) {
    int v = static_cast<unsigned char>(c) - 33;
    if (v < 0 || v > 63) return 0;
    if (flipped == 1) v = 63 - v;
    return static_cast<Square>(21 + v % 8 + 10 * (v / 8));
}

// BookKey: the half-moves of the game record in book characters (real
// coordinates), two characters per half-move; at most the first 127 half-moves.
ShortText BuildBookKey(const Position& pos);

// Whether the entry continues the game described by the key of n half-moves:
// its first n half-moves are the key's and it has a next half-move (two
// characters, both present and below 'c').  With n = 0 every entry does.
bool IsBookCandidate(const ShortText& entry, const ShortText& key, int n);

// Draws the engine's move from the book for the game so far (the engine
// plays the top side): nothing when the book has no file or no entry that
// continues the game, NoMove when the entry drawn holds no legal move of the
// engine, the move otherwise.  The search board holds the game position after.
std::optional<MovePair> DrawBookMove(Game& game, const TextFiles& files, Random& random);

// Walks the entries of an opened book file in file order.  The current entry
// is the rest of the current line from the entry's first character on.
class BookReader {
public:
    explicit BookReader(TextReader file) : file_(std::move(file)) {}

    bool isOpen() const { return file_.isOpen(); }
    // Makes the next entry current; false when the file has no further entry.
    // A line with fewer than three entries, or an entry without its 'e', is
    // read as far as it goes: the rest of that line counts as absent and the
    // walk goes on with the next line.  Empty lines hold no entry.
    bool advance();
    const ShortText& entry() const { return line_; }
    // True when no character of the file is left to read.
    bool fileEnded() { return file_.atEnd(); }
    void close() { file_.close(); }

private:
    bool readNextLine();

    TextReader file_;
    ShortText line_;
    // Which entry of the line is current: 1 the first, 2 the second, 0 the
    // third (or none yet), after which the next advance reads a new line.
    std::uint8_t state_ = 0;
};

}  // namespace tarvolen
