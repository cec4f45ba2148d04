// The engine without its protocol: the game and what is done to it (a new
// game, takebacks, the board turned to the side that thinks), the opening
// book and the rule of when it answers, the options, the limits of a search
// and a turn of thinking from its start to the move.  The console/xboard
// front end and the UCI front end translate their lines into these calls
// and the search's reports into their lines; main() builds the parts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "eval/EvalState.h"
#include "frontend/Options.h"
#include "frontend/Settings.h"
#include "hash/HashTable.h"
#include "position/Game.h"
#include "position/Position.h"
#include "runtime/Files.h"
#include "runtime/Random.h"
#include "search/SearchDriver.h"
#include "search/TimeControl.h"

namespace tarvolen {

inline constexpr std::string_view ConfigFileName = "TConfig.txt";
inline constexpr std::string_view BookFileName = "Tarvolen.bk";

// The parts the engine works with, each owned by whoever built them.
struct EngineParts {
    Settings& settings;
    Game& game;
    HashTable& hash;
    EvalState& eval;
    SearchDriver& driver;
};

// The opening book's state in the game.
struct BookState {
    bool available = false;   // the file was found at start-up
    bool moveChosen = false;  // this turn's move came from the book
    bool outOfBook = false;   // the book has no more moves for this game
    // outOfBook as it stood when the game reached each number of
    // half-moves, so that a takeback reopens the book where the game was
    // still in it.
    std::array<bool, RecordEntries + 1> outOfBookAt{};
};

// The limits of one search as an interface gives them (UCI's "go"), before
// they become the search's time control.  Times in milliseconds.
struct SearchLimits {
    std::optional<std::int64_t> clock{};       // the engine's own clock
    std::optional<std::int64_t> otherClock{};  // the opponent's
    std::int64_t increment = 0;
    std::optional<std::int64_t> movesToGo{};
    std::optional<std::int64_t> moveTime{};
    std::optional<std::int64_t> depth{};
    std::uint64_t nodes = 0;  // 0: no limit
    bool infinite = false;
    bool ponder = false;

    // Whether the search ends by a limit of its own (otherwise it runs
    // until it is stopped).
    bool Limited() const { return clock || moveTime || depth || nodes != 0; }
    // Whether this is timed play, where the book may answer; an analysis
    // (infinite, or only a depth or node limit) always searches.
    bool Timed() const { return (clock || otherClock || moveTime) && !infinite; }
};

// A whole number (a sign allowed) of at most twelve characters, or nothing.
std::optional<std::int64_t> WholeNumber(std::string_view word);

// The time control of a search within those limits.
TimeControl TimeControlFor(const SearchLimits& limits);

// What a turn of thinking is for.  A move to play (a ponder on the
// opponent's time included) keeps to the strength limit, when it is on; an
// analysis searches at full strength.
enum class TurnPurpose : std::uint8_t { Play, Analysis };

// How a turn of thinking begins.
enum class TurnStart : std::uint8_t {
    BookMove,     // the book answers: the move is chosen, nothing to search
    Search,       // the root is prepared: search
    NoLegalMove,  // mate or stalemate: nothing to search or play
};

class Engine final {
public:
    Engine(Random& random, TextFiles files, const EngineParts& parts);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- the game ---------------------------------------------------------
    // A new game: the game at the initial position, what the searches
    // learnt forgotten, both tables cleared, the book open again.
    void NewGame();
    // The last half-moves taken back: the book open or closed as it was when
    // the game last stood there, the table's line forgotten.  False (and
    // nothing changed) when the game has not that many.
    bool TakeBack(int halfMoves);
    // The board turned so that the other side is the one that thinks (the
    // table's entries describe the old orientation and are dropped).
    void TurnBoard();
    // A position set up from outside: the book closed unless the game began
    // at the initial position.
    void PositionSetUp(bool fromInitialPosition);
    // Notes the book state for the number of half-moves the game has now
    // (after every move played).
    void NoteBookState();

    // --- the book ---------------------------------------------------------
    // Whether the book file is there (at start-up).
    bool FindBook();
    // The book's move for the engine (the top side) in the game so far,
    // when the book is open and knows one; a miss closes it for the game.
    // The search board holds the game position after a lookup.
    std::optional<MovePair> BookMove();

    // --- a turn of thinking -------------------------------------------------
    // The start of a turn: the turn clock started, the book asked when
    // 'consultBook' (a miss closes it for the game), the root prepared when
    // the book does not answer.  The turn ends after 'nodes' nodes (0: no
    // limit of the interface's), and a turn to play after the strength
    // limit's nodes, whichever comes first; a turn to play evaluates with
    // the strength limit's offset, an analysis without.
    TurnStart BeginTurn(bool consultBook, TurnPurpose purpose = TurnPurpose::Play, std::uint64_t nodes = 0);
    // One slice of the search (none after a book move) and its checkpoint;
    // true when the turn is over.  'engineMoveCount' is the engine's moves
    // in the game, for a control of so many moves (0 when the moves to go
    // count down with each search).
    bool Step(const TimeControl& time, std::int16_t engineMoveCount);
    // After the move is played (or the interface took the answer).
    void EndTurn() { driver.EndTurn(book.moveChosen); }

    // --- options ------------------------------------------------------------
    // Sets an option of the table by name; the value is checked against the
    // option's kind, range and choices first.
    OptionResult SetOption(std::string_view name, std::string_view value);
    bool ownBook = true;    // the book answers timed play
    bool ponder = false;    // the interface may ask the engine to ponder

    Settings& settings;
    Game& game;
    HashTable& hash;
    EvalState& eval;
    SearchDriver& driver;
    Random& random;
    const TextFiles& files() const { return files_; }

    BookState book;

private:
    TextFiles files_;
};

}  // namespace tarvolen
