// Making the opening book from a list of game lines.
//
// The list has one game line per text line, coordinate moves from the initial
// position separated by blanks (e2e4 e7e5 g1f3 ...); blank lines are allowed
// and '#' starts a comment that runs to the end of the line.  Every move is
// checked with the engine's own move generation and legality test; a line
// with a bad move is reported and left out as a whole.
//
// The book keeps every line once, leaves out lines that only begin another
// line, and sorts the lines by their encoded text, so that all lines sharing a
// beginning stand next to each other as the lookup requires.  The engine's
// reader examines only the first entry of the file's last line; the writer
// therefore ends the file with a line that repeats one entry three times, and
// before it, to make the examined entries fill whole lines, adds one or two
// entries of a single first move (they count only when the engine makes the
// first move of the game and then favour the book's most common first move).
//
// Unlike the engine, the builder is an ordinary program and uses the standard
// containers freely.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolen {

// Game lines with more half-moves would not fit three to a line of 255 characters.
inline constexpr int MaxBookLineHalfMoves = 40;

// Encodes one game line (coordinate moves separated by blanks or tabs) in
// book characters.  On a bad move returns false and says why in 'problem'.
// A promotion may carry the letter q; the book plays every promotion as a
// queen, so other letters are refused.
bool EncodeOpeningLine(std::string_view line, std::string& encoded, std::string& problem);

struct OpeningList {
    std::vector<std::string> lines;     // encoded game lines, in input order
    std::vector<std::string> problems;  // "line N: ..." for every line left out
};

// Reads a whole list (text with line ends; a carriage return before a line end
// is dropped) and encodes each game line.
OpeningList ReadOpeningList(std::string_view text);

// Sorted, without repeats and without lines that are the beginning of another.
std::vector<std::string> BookEntries(std::vector<std::string> lines);

// The entries in the order they are written, with the one or two single-move
// entries that make the examined entries fill whole lines.
std::vector<std::string> ExaminedBookEntries(const std::vector<std::string>& entries);

// The book file's text: three entries per line ("...e " each), ending with a
// line that repeats the last examined entry three times.  Empty without entries.
std::string BookText(const std::vector<std::string>& entries);

}  // namespace tarvolen
