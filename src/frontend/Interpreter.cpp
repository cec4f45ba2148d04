// The command interpreter: the subset of the xboard/WinBoard protocol the
// engine understands, plus a few console commands.  Any other line is only
// logged; the main loop then tries it as a coordinate move.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/XboardFrontEnd.h"
#include "position/Attacks.h"
#include "position/Orientation.h"

namespace tarvolen {

void XboardFrontEnd::InterpretLine() {
    ShortText& line = front.InputLine;
    // A std::string: the input line alone may fill a ShortText.
    out.log(std::string("From user: ").append(line.view()));

    if (line == "xboard") {
        AnnounceFeatures();
        front.ConsoleMode = false;
    }
    if (line == "uci") {
        // The UCI front end takes over from here, on the same game and tables.
        front.UciRequested = true;
        front.QuitRequested = true;
    }
    if (line == "force") front.ForceMode = true;
    if (line == "go") {
        front.ForceMode = false;
        if (!game.position().topToMove()) TurnBoard();
    }
    // Character 3 of the keyword is not examined.
    if (line.at(1) == 's' && line.at(2) == 'e' && line.at(4) == 'b' && line.at(5) == 'o' && line.at(6) == 'a')
        SetBoard();
    if (line.at(1) == 't' && line.at(2) == 'i' && line.at(3) == 'm' && line.at(4) == 'e') ReadClock();
    if (line.at(1) == 'l' && line.at(2) == 'e' && line.at(3) == 'v') SetLevel();
    if (line.at(1) == 's' && line.at(2) == 'd' && line.at(3) == ' ') SetSearchDepth();
    if (line.at(1) == 's' && line.at(2) == 't' && line.at(3) == ' ') SetSearchTime();
    if (line == "quit") front.QuitRequested = true;
    if (line == "new") {
        front.ForceMode = false;
        StartNewGame();
    }
    if (line == "undo") TakeBack(1);
    if (line == "remove") TakeBack(2);
    if (settings.Search == SearchKind::Strong) {
        if (line.view().starts_with("memory ")) SetStrongMemory();
        if (line.view().starts_with("cores ")) SetStrongCores();
        if (line.view().starts_with("option ")) SetXboardOption();
        if (line == "hard") front.PonderOn = true;
        if (line == "easy") front.PonderOn = false;
        // Analysis answers "." itself.
        if (line == "." && !front.Analyzing) out.line("Error (not analysing): .");
        if (line == "analyze" && !front.Analyzing) {
            front.Analyzing = true;
            front.ForceMode = true;
            analysisStarted_ = false;
        }
    } else if (line == "analyze") {
        out.line("Error (analysis needs the strong search, sea 1): analyze");
    }
    if (line == "hint") out.line(ShortText("Hint: ").append(front.HintMove.view()).view());
    if (line == "huh") PrintHelp();
    // Lines are handled one at a time, after the move of any search that was
    // running when this one arrived, so every earlier command is done here.
    if (line.view().starts_with("ping ") || line == "ping") {
        const std::string_view number = line.view().substr(std::min<std::size_t>(line.size(), 5));
        out.line(ShortText(number.empty() ? "pong" : "pong ").append(number).view());
    }
    // The strong search's xboard mode names what it does not know.
    if (settings.Search == SearchKind::Strong && !front.ConsoleMode && !KnownCommand() && !InputIsCoordinateMove())
        out.line(std::string("Error (unknown command): ").append(line.view()));
}

void XboardFrontEnd::AnnounceFeatures() {
    const bool strong = settings.Search == SearchKind::Strong;
    out.line("feature setboard=1");
    // Analysis needs a search that reads input while it thinks.
    out.line(strong ? "feature analyze=1" : "feature analyze=0");
    out.line("feature time=1");
    out.line("feature myname=\"Tarvolen 2.0\"");
    // The search reads no input while it thinks, so a move can still be on
    // its way when the game it belongs to has ended.  With ping the
    // interface knows which of our moves belong to the game it is in.
    out.line("feature ping=1");
    if (strong) {
        // The strong search sizes its table and counts its threads as the
        // interface says, and shows its settings in the interface's dialog.
        out.line("feature memory=1");
        out.line("feature smp=1");
        for (const OptionRow& row : EngineOptions()) {
            // xboard has its own commands for pondering; the search stays the
            // one the feature line describes.
            if (row.name == "Ponder" || row.name == "Search") continue;
            out.line("feature option=\"" + XboardOptionText(row, core) + "\"");
        }
    }
    out.line("feature done=1");
}

bool XboardFrontEnd::KnownCommand() const {
    static constexpr std::string_view known[] = {
        "xboard", "uci", "protover", "accepted", "rejected", "new", "variant", "quit", "random", "force", "go",
        "playother", "white", "black", "level", "st", "sd", "nps", "time", "otim", "usermove", "?", "ping", "draw",
        "result", "setboard", "edit", "hint", "bk", "undo", "remove", "hard", "easy", "post", "nopost", "analyze",
        "exit", ".", "name", "rating", "ics", "computer", "pause", "resume", "memory", "cores", "egtpath", "option",
        "huh"};
    const std::string_view text = front.InputLine.view();
    const std::string_view word = text.substr(0, text.find(' '));
    if (word.empty()) return true;  // an empty line asks nothing
    for (std::string_view command : known)
        if (word == command) return true;
    return false;
}

// ---------------------------------------------------------------------------
// option NAME=VALUE (a button: option NAME): the settings the feature line
// announced, set through the engine's option table.

void XboardFrontEnd::SetXboardOption() {
    const std::string text(front.InputLine.view());
    const std::string rest = text.substr(7);
    const std::size_t equals = rest.find('=');
    const std::string name = rest.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : rest.substr(equals + 1);
    const OptionRow* row = FindOption(name);
    if (row != nullptr && row->kind == OptionKind::Check) {
        // xboard sends a check box as 0 or 1.
        if (value == "1") value = "true";
        if (value == "0") value = "false";
    }
    const OptionResult result = core.SetOption(name, value);
    switch (result.status) {
    case OptionResult::Status::Done:
        break;
    case OptionResult::Status::Unknown:
        out.line("Error (unknown option): " + text);
        break;
    case OptionResult::Status::Refused:
        out.line("Error (bad argument): " + text);
        break;
    case OptionResult::Status::NoMemory:
    case OptionResult::Status::Fatal:
        out.line("Error (not enough memory): " + text);
        break;
    }
    // Without its table the engine cannot go on.
    if (result.status == OptionResult::Status::Fatal) front.QuitRequested = true;
}

// ---------------------------------------------------------------------------
// memory and cores: the strong search's table size in megabytes and its
// threads.  A value it cannot take is refused and the old one kept.

namespace {
// The number after the command word, or nothing.
std::optional<std::int64_t> ArgumentOf(std::string_view line) {
    const std::size_t space = line.find(' ');
    std::string_view word = line.substr(space + 1);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    if (word.empty() || word.size() > 12) return std::nullopt;
    std::int64_t value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}
}  // namespace

void XboardFrontEnd::SetStrongMemory() {
    const std::string text(front.InputLine.view());
    const std::optional<std::int64_t> megabytes = ArgumentOf(text);
    if (!megabytes || *megabytes < 1 || static_cast<std::uint64_t>(*megabytes) > strong::TranspositionTable::MaxMegabytes) {
        out.line("Error (bad argument): " + text);
        return;
    }
    if (driver.SetStrongTableMegabytes(static_cast<std::size_t>(*megabytes)) != strong::TranspositionTable::Resized::Done)
        out.line("Error (not enough memory): " + text);
}

void XboardFrontEnd::SetStrongCores() {
    const std::string text(front.InputLine.view());
    const std::optional<std::int64_t> cores = ArgumentOf(text);
    if (!cores) {
        out.line("Error (bad argument): " + text);
        return;
    }
    const OptionResult result = core.SetOption("Threads", std::to_string(*cores));
    if (result.status == OptionResult::Status::Refused) out.line("Error (bad argument): " + text);
    if (result.status == OptionResult::Status::NoMemory) out.line("Error (not enough memory): " + text);
}

// ---------------------------------------------------------------------------
// setboard: a position text (FEN) starting at character 10.

void XboardFrontEnd::SetBoard() {
    const ShortText& line = front.InputLine;
    constexpr std::size_t keywordLength = 9;  // "setboard "
    const std::string_view text = line.size() > keywordLength ? line.view().substr(keywordLength) : std::string_view();
    if (!game.SetUpPosition(text)) {
        out.line("tellusererror Illegal position");
        return;
    }
    front.ForceMode = true;
    core.PositionSetUp(false);
    driver.ClearTables();
    time.ClockReceived = false;
    out.line("Setting up the receaved board position : ");
    ShowBoard();
    LogBoard();
}

// ---------------------------------------------------------------------------
// Takebacks

void XboardFrontEnd::TakeBack(int halfMoves) {
    if (!core.TakeBack(halfMoves)) {
        // Under xboard nothing is said: the interface knows the game.
        if (front.ConsoleMode) out.line("Cannot take back: not enough moves played");
        return;
    }
    // At the console a takeback leaves the engine waiting for the user, as
    // "remove" does: when the engine's side is to move now (its own move was
    // taken back), it waits in force mode until "go".
    if (front.ConsoleMode && game.position().topToMove()) front.ForceMode = true;
    time.ClockReceived = false;
    if (front.ConsoleMode) {
        ShowBoard();
        LogBoard();
    }
}

// ---------------------------------------------------------------------------
// Time control

void XboardFrontEnd::ReadClock() {
    ShortText& line = front.InputLine;
    line.appendBlanks(8);
    std::size_t count = 0;
    const std::int64_t value = ReadNumberField(line, 6, 7, count);
    if (count == 0) return;  // "time" without a number is ignored

    time.RemainingClock = value;
    time.ClockReceived = true;
    time.ClockMilliseconds = value * 10;
    time.IncrementMilliseconds = static_cast<std::int64_t>(time.IncrementSeconds) * 1000;
    time.MovesToGo = time.MovesPerControl > 0
                         ? static_cast<std::int32_t>(time.MovesPerControl - game.EngineMoveCount() % time.MovesPerControl)
                         : 0;
    time.RemainingClock -= 500;
    if (time.RemainingClock < 20) time.RemainingClock = 20;
    if (time.MovesPerControl > 0) {
        const std::int64_t played = game.EngineMoveCount() % time.MovesPerControl;
        const std::int64_t movesLeft = time.MovesPerControl - played;
        time.ClockTimeTarget = time.RemainingClock / movesLeft;
        if (played == time.MovesPerControl - 1) time.ClockTimeTarget = time.RemainingClock - 10;
    } else {
        time.ClockTimeTarget = time.RemainingClock / 52 + 72 * static_cast<std::int64_t>(time.IncrementSeconds);
        if (time.RemainingClock - 50 < time.ClockTimeTarget) time.ClockTimeTarget = time.RemainingClock - 50;
    }
}

void XboardFrontEnd::SetLevel() {
    ShortText& line = front.InputLine;
    line.appendBlanks(9);
    time.FixedDepth = 0;
    std::size_t d1 = 0, d2 = 0, d3 = 0;
    time.MovesPerControl = static_cast<std::int32_t>(ReadNumberField(line, 7, 3, d1));
    const std::size_t basePos = 8 + d1;
    time.BaseMinutes = static_cast<std::int32_t>(ReadNumberField(line, basePos, 3, d2));
    time.BaseSeconds = 0;
    // xboard writes a base that is not a whole number of minutes as
    // minutes:seconds ("level 40 0:30 0", "level 0 1:30 2"); the increment
    // field then starts after the seconds.
    const std::size_t run = RunLength(line, basePos);
    std::size_t colon = 0;
    while (colon < run && colon <= 3 && line.at(basePos + colon) != ':') ++colon;
    if (colon >= 1 && colon <= 3 && colon < run) {
        std::size_t minuteDigits = 0, secondDigits = 0;
        time.BaseMinutes = static_cast<std::int32_t>(ReadNumberField(line, basePos, colon, minuteDigits));
        time.BaseSeconds = static_cast<std::int32_t>(ReadNumberField(line, basePos + colon + 1, 2, secondDigits));
        d2 = colon + 1 + secondDigits;
    }
    time.IncrementSeconds = static_cast<std::int32_t>(ReadNumberField(line, 9 + d1 + d2, 3, d3));
    const std::int64_t base = static_cast<std::int64_t>(time.BaseMinutes) * 6000 +
                              static_cast<std::int64_t>(time.BaseSeconds) * 100;
    if (time.MovesPerControl > 0) {
        time.MoveTimeTarget = base / time.MovesPerControl;
    } else {
        time.MoveTimeTarget = base / 150 + static_cast<std::int64_t>(time.IncrementSeconds) * 100;
    }
    time.MoveTimeTarget -= 10;
    // The whole padded line: it may already fill a ShortText on its own.
    out.line(std::string("Setting timecontrol to: ").append(line.view()));
}

void XboardFrontEnd::SetSearchDepth() {
    ShortText& line = front.InputLine;
    line.appendBlanks(8);
    time.FixedDepth = 0;
    time.MoveTimeTarget = UnlimitedMoveTime;
    const char c4 = line.at(4), c5 = line.at(5), c6 = line.at(6);
    int depth = 0;
    if (c4 != ' ' && c5 == ' ') depth = DigitValue(c4);
    if (c4 != ' ' && c5 != ' ' && c6 == ' ') depth = DigitValue(c4) * 10 + DigitValue(c5);
    if (depth != 0) {
        if (depth < 2) depth = 2;
        if (depth > 39) depth = 39;
    }
    time.FixedDepth = static_cast<std::uint8_t>(depth);
    out.line(ShortText("Setting searchdepth to: ").appendNumber(depth).append(" ply").view());
}

void XboardFrontEnd::SetSearchTime() {
    ShortText& line = front.InputLine;
    line.appendBlanks(11);
    time.FixedDepth = 0;
    std::size_t count = 0;
    const std::int64_t seconds = ReadNumberField(line, 4, 7, count);
    out.line(ShortText("Setting searchtime per move to: ").appendNumber(seconds).append(" seconds").view());
    time.MoveTimeTarget = seconds * 100 - 10;
}

void XboardFrontEnd::PrintHelp() {
    static constexpr std::array<std::string_view, 11> help{
        "Short list of commands. (view Readme.txt for more help.)",
        "Type moves in coordinate form, for instance: e2e4 [enter] ",
        "or g1f3 [enter].",
        "new   - to start a new game.",
        "go    - to let Tarvolen play the side currently on move.",
        "force - to feed in moves for both sides.",
        "hint  - when possible, Tarvolen will give a hintmove.",
        "level [moves] [minutes] 0 - to set a tournament timecontrol.",
        "Tarvolen understands the setboard command, see Winboard documentation",
        "for a description on how to use this command. (and other commands.)",
        "quit  - to quit Tarvolen.",
    };
    out.line("");
    for (std::string_view text : help) out.line(text);
    out.line("");
}

}  // namespace tarvolen
