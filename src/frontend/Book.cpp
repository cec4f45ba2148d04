// The opening book: its check at start-up and the lookup at the start of each
// engine turn.  The file is read afresh at every lookup, twice: once to count
// the entries that continue the game, once to fetch the one drawn.
#include "frontend/Book.h"

#include <optional>
#include <string>

#include "frontend/XboardFrontEnd.h"
#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/Notation.h"

namespace tarvolen {

// ---------------------------------------------------------------------------
// Keys and entries

ShortText BuildBookKey(const Position& pos) {
    ShortText key;
    const int n = pos.GameMoveCount < 0 ? 0 : pos.GameMoveCount;
    for (int i = 0; i < n && i < RecordEntries && key.size() + 2 <= ShortText::capacity(); ++i) {
        key.append(SquareToBookChar(pos.GameRecordFrom[i], pos.GameRecordFlipped[i]));
        key.append(SquareToBookChar(pos.GameRecordTo[i], pos.GameRecordFlipped[i]));
    }
    return key;
}

bool IsBookCandidate(const ShortText& entry, const ShortText& key, int n) {
    if (n == 0) return true;
    for (int i = 1; i <= 2 * n; ++i)
        if (entry.at(static_cast<std::size_t>(i)) != key.at(static_cast<std::size_t>(i))) return false;
    // The next half-move: two characters that are there and stand for squares
    // ('e' ends the entry, so an entry ending where the game stands fails).
    const char from = entry.at(static_cast<std::size_t>(2 * n + 1));
    const char to = entry.at(static_cast<std::size_t>(2 * n + 2));
    return from != NoChar && to != NoChar && from < FirstNonSquareChar && to < FirstNonSquareChar;
}

bool BookReader::readNextLine() {
    // Empty lines hold no entry; a line only of blanks neither.
    for (;;) {
        if (!file_.readLine(line_)) return false;
        for (std::size_t i = 1; i <= line_.size(); ++i)
            if (line_.at(i) != ' ') return true;
    }
}

bool BookReader::advance() {
    if (state_ != 0) {
        // Drop the current entry: everything up to its 'e' and the separator after it.
        std::size_t end = 0;
        for (std::size_t i = 1; i <= line_.size() && end == 0; ++i)
            if (line_.at(i) == BookEntryEnd) end = i;
        bool restHasEntry = false;
        if (end != 0) {
            const std::string_view rest = end + 1 < line_.size() ? line_.view().substr(end + 1) : std::string_view();
            for (char c : rest) restHasEntry = restHasEntry || c != ' ';
            if (restHasEntry) {
                const ShortText kept(rest);
                line_ = kept;
                state_ = state_ == 2 ? 0 : static_cast<std::uint8_t>(state_ + 1);
                return true;
            }
        }
        // No further entry on this line: the walk goes on with the next one.
    }
    if (!readNextLine()) {
        line_.clear();
        state_ = 0;
        return false;
    }
    state_ = 1;
    return true;
}

// ---------------------------------------------------------------------------
// Start-up check

void XboardFrontEnd::CheckBookFile() {
    if (!core.FindBook()) {
        // Worded without "not found": xboard drops an engine that prints that at start-up.
        out.line("No openingbook (Tarvolen.bk) found!");
    } else {
        out.line("Openingbook found (Tarvolen.bk)");
        out.log(std::string("Openingbook used: ").append(files_.readPathOf(BookFileName)));
    }
}

// ---------------------------------------------------------------------------
// The lookup

std::optional<MovePair> DrawBookMove(Game& game, const TextFiles& files, Random& random) {
    Position& pos = game.position();
    const int n = pos.GameMoveCount;
    const ShortText key = BuildBookKey(pos);

    // First pass: how many entries continue the game, and where the last one stands.
    BookReader book(files.openForReading(BookFileName));
    if (!book.isOpen()) return std::nullopt;  // the file has gone since start-up: the engine searches
    int count = 0, last = -1;
    for (int e = 0; book.advance(); ++e) {
        if (IsBookCandidate(book.entry(), key, n)) {
            ++count;
            last = e;
        }
        if (book.fileEnded() || e >= LastBookEntryIndex) break;
    }
    book.close();
    if (count == 0) return std::nullopt;

    // Second pass: the entries continuing one line of play stand together, so
    // a uniform pick among the run of count entries ending at 'last'.
    book = BookReader(files.openForReading(BookFileName));
    if (!book.isOpen()) return std::nullopt;
    const int chosen = last - count + 1 + static_cast<int>(random.below(static_cast<std::uint32_t>(count)));
    bool reached = false;
    for (int e = 0; book.advance(); ++e) {
        if (e == chosen) {
            reached = true;
            break;
        }
        if (book.fileEnded() || e >= LastBookEntryIndex) break;
    }
    const char fromChar = reached ? book.entry().at(static_cast<std::size_t>(2 * n + 1)) : NoChar;
    const char toChar = reached ? book.entry().at(static_cast<std::size_t>(2 * n + 2)) : NoChar;
    book.close();
    const Square from = BookCharToSquare(fromChar, pos.Flipped);
    const Square to = BookCharToSquare(toChar, pos.Flipped);

    // Only a legal move of the engine is played: the book cannot know a game
    // that reached the same moves through a set-up position, and the file may
    // hold anything.
    const bool legal = from != NoSquare && to != NoSquare && game.FindLegalMove<Side::Top>(from, to, BookScratchPly) >= 0;
    return legal ? MovePair{from, to} : NoMove;
}

void XboardFrontEnd::LookUpBook() {
    if (const std::optional<MovePair> move = core.BookMove()) AnnounceBookMove(*move);
}

void XboardFrontEnd::AnnounceBookMove(MovePair move) {
    const SanText san = MoveToSan(game.position(), move.from, move.to, TopQueen);
    const ShortText choice = ShortText("Found position in openingbook. My choice: ").append(san.view());
    if (front.ConsoleMode)
        out.line(choice.view());
    else
        out.line(ShortText("0 0 0 0 ").append(san.view()).append("  ,from openingbook").view());
    out.log(choice.view());
    if (settings.HumanDelay) DelayBookMove();
}

void XboardFrontEnd::DelayBookMove() {
    // A person needs a moment even for a move known by heart: 200..549 ms,
    // counted from the start of the turn and waited in short sleeps.
    const std::int64_t delay = 200 + static_cast<std::int64_t>(random_.below(350));
    out.line(ShortText("Delaying ").appendNumber(delay).append(" miliseconds because human-setting is on").view());
    out.log("Delaying play because human-setting is on");
    for (;;) {
        driver.MeasureElapsed();
        if (driver.Elapsed() * 10 >= delay) break;
        clock_.pause(1);
    }
}

}  // namespace tarvolen
