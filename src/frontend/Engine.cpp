/*
 * Drives the engine's side of the game for the front end, on the game, hash, evaluation and driver
 * it is given. NewGame, TakeBack and PositionSetUp keep the book flag outOfBook in step with the
 * game. NoteBookState records that flag per half-move count, so a take-back brings back the value
 * noted for the count it returns to. BeginTurn prepares the driver for a turn, tries the book and
 * otherwise readies the root. Step then searches a slice, unless a book move was chosen, and
 * returns the driver's checkpoint answer. TimeControlFor turns search limits into the time control
 * Step takes, and SetOption checks each value against its option row before the row's setter
 * applies it.
 */
#include "frontend/Engine.h"

#include <algorithm>

#include "frontend/Book.h"
#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/Orientation.h"
#include "search/TimeBudget.h"

namespace tarvolen {

Engine::Engine(Random& random_, TextFiles files, const EngineParts& parts)
    : settings(parts.settings), game(parts.game), hash(parts.hash), eval(parts.eval), driver(parts.driver),
      random(random_), files_(std::move(files)) {}

// ---------------------------------------------------------------------------
// The game

void Engine::NewGame() {
    game.NewGame();
    driver.NewGame();
    // A new game starts from the initial position, so the book applies again, and its state is
    // noted for the new count.
    book.outOfBook = false;
    NoteBookState();
}

bool Engine::TakeBack(int halfMoves) {
    if (!game.TakeBack(halfMoves)) return false;
    // The count is clamped to 0..RecordEntries, the range NoteBookState writes, and the flag comes
    // back as noted for that count.
    const int played = std::clamp<int>(game.position().GameMoveCount, 0, RecordEntries);
    book.outOfBook = book.outOfBookAt[static_cast<std::size_t>(played)];
    driver.ForgetLine();
    return true;
}

void Engine::TurnBoard() {
    game.Turn();
    hash.clear();
}

void Engine::PositionSetUp(bool fromInitialPosition) {
    // Book lines start from the initial position, so any other set-up leaves the book out for this
    // game.
    book.outOfBook = !fromInitialPosition;
    NoteBookState();
}

void Engine::NoteBookState() {
    const int played = game.position().GameMoveCount;
    // Counts outside 0..RecordEntries are not noted.
    if (played >= 0 && played <= RecordEntries) book.outOfBookAt[static_cast<std::size_t>(played)] = book.outOfBook;
}

// ---------------------------------------------------------------------------
// The book

bool Engine::FindBook() {
    // Only whether the file opens is kept; DrawBookMove opens it again through files_ on every
    // lookup.
    TextReader file = files_.openForReading(BookFileName);
    book.available = file.isOpen();
    return book.available;
}

std::optional<MovePair> Engine::BookMove() {
    Position& pos = game.position();
    // No book move is sought when there is no book, when 50 or more half-moves have been played,
    // or when the game is already out of book.
    if (!book.available || pos.GameMoveCount >= BookMoveLimit || book.outOfBook) return std::nullopt;
    const std::optional<MovePair> drawn = DrawBookMove(game, files_, random);
    // When there is no file or no entry continues the game, this returns before the boards are
    // touched.
    if (!drawn) return std::nullopt;
    std::optional<MovePair> chosen;
    // A drawn NoMove yields no move, but the search board is still reset below.
    if (!(*drawn == NoMove)) {
        driver.ChooseBookMove(drawn->from, drawn->to);
        book.moveChosen = true;
        chosen = *drawn;
    }
    // After the lookup, the search board and ply 1 are set back to the game: the game board is
    // copied, ply 1 takes its castling rights and en-passant file from ply 0, and the check flags
    // are recomputed.
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopInCheck[1] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[1] = BottomKingInCheck(pos.SearchBoard);
    return chosen;
}

// ---------------------------------------------------------------------------
// A turn of thinking

TurnStart Engine::BeginTurn(bool consultBook, TurnPurpose purpose, std::uint64_t nodes) {
    const bool play = purpose == TurnPurpose::Play;
    // The evaluation's offset belongs to play.  The tables keep static
    // scores of one evaluation: a change between play and analysis (or of
    // the strength) empties them.
    const std::int16_t noise = play ? settings.StrengthNoise : std::int16_t{0};
    if (noise != settings.EvalNoise) {
        settings.EvalNoise = noise;
        driver.ClearTables();
    }
    driver.StartTurnClock();
    book.moveChosen = false;
    driver.StartTurn();
    const std::uint64_t strengthNodes = play ? settings.StrengthNodes : 0;
    // Zero means no limit on that side, so when one is zero the other applies; otherwise the
    // smaller applies. Example: 0 and 5000 give 5000, and 20000 and 5000 also give 5000.
    driver.SetNodeLimit(nodes == 0 || strengthNodes == 0 ? std::max(nodes, strengthNodes)
                                                          : std::min(nodes, strengthNodes));
    if (consultBook) {
        // A drawn NoMove also falls through here, so it too ends book use for the game.
        if (BookMove()) return TurnStart::BookMove;
        // Asked and silent: the book has nothing more for this game.
        book.outOfBook = true;
    }
    if (!driver.PrepareRoot()) return TurnStart::NoLegalMove;
    return TurnStart::Search;
}

bool Engine::Step(const TimeControl& time, std::int16_t engineMoveCount) {
    // With a book move there is nothing to search. Checkpoint is still called, told that a book
    // move was chosen, and its answer is returned.
    if (!book.moveChosen) driver.RunSlice();
    return driver.Checkpoint(book.moveChosen, time, engineMoveCount);
}

TimeControl TimeControlFor(const SearchLimits& limits) {
    TimeControl time;
    time.MoveTimeTarget = UnlimitedMoveTime;
    if (limits.clock) {
        // One clock for both searches: the whole clock, the increment and the
        // moves to go, less a small overhead (search/TimeBudget.h).  The
        // strong search budgets from the raw figures; the classic one gets
        // its target and cap from the same budget.
        time.ClockReceived = true;
        // Negative clock and increment figures are read as 0.
        time.ClockMilliseconds = std::max<std::int64_t>(0, *limits.clock);
        time.IncrementMilliseconds = std::max<std::int64_t>(0, limits.increment);
        if (limits.movesToGo && *limits.movesToGo > 0) {
            // Moves to go counts only when it is positive, is capped at 1000, and goes into both
            // fields.
            time.MovesToGo = static_cast<std::int32_t>(std::min<std::int64_t>(*limits.movesToGo, 1000));
            time.MovesPerControl = time.MovesToGo;
        }
        SetClassicTargetsFromBudget(time);
    } else if (limits.otherClock) {
        time.MoveTimeTarget = DefaultMoveTime;  // only the other side's clock
    }
    if (limits.moveTime) {
        // A fixed move time overrides the clock. The clock is marked unused, and the target is the
        // time divided by 10 less 5, at least 1: 1000 gives 95, and 30 gives 1.
        time.ClockReceived = false;
        time.MoveTimeTarget = std::max<std::int64_t>(1, *limits.moveTime / 10 - 5);
    }
    // Depth is held to 2..39, so 1 becomes 2 and 100 becomes 39.
    if (limits.depth) time.FixedDepth = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*limits.depth, 2, 39));
    return time;
}

// ---------------------------------------------------------------------------
// Options

std::optional<std::int64_t> WholeNumber(std::string_view word) {
    // The word may be twelve characters at most, sign included, so the digits cannot overflow 64
    // bits. A lone '-' or a '+' is refused, and '-42' gives -42.
    if (word.empty() || word.size() > 12) return std::nullopt;
    std::size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return std::nullopt;
        value = value * 10 + (word[i] - '0');
    }
    return word[0] == '-' ? -value : value;
}

namespace {
std::string ChoicesText(const OptionRow& row) {
    std::string text;
    int count = 0;
    // This counts the non-empty choices, then joins that many from the front of the list: three
    // give 'A, B or C', and two give 'A or B'.
    for (std::string_view choice : row.choices)
        if (!choice.empty()) ++count;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text.append(row.choices[static_cast<std::size_t>(i)]);
    }
    return text;
}
}  // namespace

OptionResult Engine::SetOption(std::string_view name, std::string_view value) {
    const OptionRow* row = FindOption(name);
    if (row == nullptr) return {OptionResult::Status::Unknown, "unknown option: " + std::string(name)};
    const std::string refused = "refused " + std::string(row->name) + " value: " + std::string(value);
    OptionValue checked;
    checked.text = value;
    switch (row->kind) {
    case OptionKind::Spin: {
        // A spin value must be a whole number within min..max, and the refusal names the range and
        // unit.
        const std::optional<std::int64_t> number = WholeNumber(value);
        if (!number || *number < row->min || *number > row->max)
            return {OptionResult::Status::Refused, refused + " (" + std::to_string(row->min) + " to " +
                                                       std::to_string(row->max) + std::string(row->unit) + ")"};
        checked.number = *number;
        break;
    }
    case OptionKind::Check:
        // A check value must be 'true' or 'false', compared through SameWords.
        checked.on = SameWords(value, "true");
        if (!checked.on && !SameWords(value, "false")) return {OptionResult::Status::Refused, refused + " (true or false)"};
        break;
    case OptionKind::Combo: {
        checked.choice = -1;
        for (std::size_t i = 0; i < row->choices.size(); ++i)
            if (!row->choices[i].empty() && SameWords(value, row->choices[i])) checked.choice = static_cast<int>(i);
        if (checked.choice < 0) return {OptionResult::Status::Refused, refused + " (" + ChoicesText(*row) + ")"};
        break;
    }
    // Buttons and strings pass unchecked, and their text is carried in checked.text.
    case OptionKind::Button:
    case OptionKind::String:
        break;
    }
    // Only a checked value reaches the row's setter, and its result is what the caller receives.
    return row->set(*this, checked);
}

}  // namespace tarvolen
