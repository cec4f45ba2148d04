// The command interpreter: the subset of the xboard/WinBoard protocol the
// engine understands, plus a few console commands.  Any other line is only
// logged; the main loop then tries it as a coordinate move.
#include <array>
#include <string>

#include "frontend/Engine.h"
#include "position/Attacks.h"
#include "position/Orientation.h"

namespace tarvolen {

void Engine::InterpretLine() {
    ShortText& line = front.InputLine;
    // A std::string: the input line alone may fill a ShortText.
    out.log(std::string("From user: ").append(line.view()));

    if (line == "xboard") {
        out.line("feature setboard=1");
        out.line("feature analyze=0");
        out.line("feature time=1");
        out.line("feature myname=\"Tarvolen 2.0\"");
        out.line("feature done=1");
        front.ConsoleMode = 0;
    }
    if (line == "force") front.ForceMode = 1;
    if (line == "go") {
        front.ForceMode = 0;
        if (!pos.topToMove()) TurnBoard();
    }
    // Character 3 of the keyword is not examined.
    if (line.at(1) == 's' && line.at(2) == 'e' && line.at(4) == 'b' && line.at(5) == 'o' && line.at(6) == 'a')
        SetBoard();
    if (line.at(1) == 't' && line.at(2) == 'i' && line.at(3) == 'm' && line.at(4) == 'e') ReadClock();
    if (line.at(1) == 'l' && line.at(2) == 'e' && line.at(3) == 'v') SetLevel();
    if (line.at(1) == 's' && line.at(2) == 'd' && line.at(3) == ' ') SetSearchDepth();
    if (line.at(1) == 's' && line.at(2) == 't' && line.at(3) == ' ') SetSearchTime();
    if (line == "quit") front.QuitRequested = 1;
    if (line == "new") {
        front.ForceMode = 0;
        StartNewGame();
    }
    if (line == "hint") out.line(ShortText("Hint: ").append(front.HintMove.view()).view());
    if (line == "huh") PrintHelp();
}

// ---------------------------------------------------------------------------
// setboard: a position text (FEN) starting at character 10.

namespace {
PieceCode PieceOfLetter(char c) {
    switch (c) {
        case 'k': return 6;
        case 'q': return 5;
        case 'r': return 4;
        case 'b': return 3;
        case 'n': return 2;
        case 'p': return 1;
        case 'K': return 16;
        case 'Q': return 15;
        case 'R': return 14;
        case 'B': return 13;
        case 'N': return 12;
        case 'P': return 11;
        default: return 0;
    }
}

// A position the engine can play from: one king a side, at most 16 men a side,
// no pawn on the first or last rank.
bool IsPlayablePosition(const Board& board) {
    int topKings = 0, bottomKings = 0, topMen = 0, bottomMen = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const PieceCode code = board[SquareAt(row, column)];
            if (code == TopKing) ++topKings;
            if (code == BottomKing) ++bottomKings;
            if (code >= 1 && code <= 6) ++topMen;
            if (code >= 11 && code <= 16) ++bottomMen;
            if ((row == 0 || row == 7) && (code == TopPawn || code == BottomPawn)) return false;
        }
    }
    return topKings == 1 && bottomKings == 1 && topMen <= 16 && bottomMen <= 16;
}
}  // namespace

void Engine::SetBoard() {
    const ShortText& line = front.InputLine;
    const std::size_t end = line.size();

    // Read the whole text first, so that a refused position changes nothing.
    Board board = pos.GameBoard;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) board[SquareAt(row, column)] = Empty;

    int s = 0;
    std::size_t i = 10;
    while (s <= 63 && i <= end) {
        const char c = line.at(i);
        const int square = 21 + (s % 8) + 10 * (s / 8);
        board[square] = Empty;
        const PieceCode piece = PieceOfLetter(c);
        if (piece != 0) {
            board[square] = piece;
            s += 1;
        } else if (c != '/') {
            s += DigitValue(c);
        }
        i += 1;
    }

    i += 1;  // over the blank
    const std::uint8_t side = line.at(i) == 'b' ? 1 : 0;

    i += 2;
    // Each castling letter counts once, so a garbled field cannot add up to a
    // right it does not name.
    bool seenK = false, seenQ = false, seenk = false, seenq = false;
    while (i <= end && line.at(i) != ' ') {
        const char c = line.at(i);
        if (c == 'K') seenK = true;
        if (c == 'Q') seenQ = true;
        if (c == 'k') seenk = true;
        if (c == 'q') seenq = true;
        i += 1;
    }
    const std::uint8_t castle =
        static_cast<std::uint8_t>((seenK ? 1 : 0) + (seenQ ? 2 : 0) + (seenk ? 10 : 0) + (seenq ? 20 : 0));

    // The side that has just moved may not stand in check: its king could be
    // taken.  With the top side Black, White to move means Black just moved.
    const bool justMovedInCheck = side == 0 ? TopKingInCheck(board) != 0 : BottomKingInCheck(board) != 0;
    if (!IsPlayablePosition(board) || justMovedInCheck) {
        out.line("tellusererror Illegal position");
        return;
    }

    // En passant: the square behind a pawn that has just double-stepped; it
    // counts only when an opposing pawn stands beside that pawn, ready to take.
    std::uint8_t ep = 10;
    i += 1;
    const char epFile = line.at(i), epRank = line.at(i + 1);
    if (epFile >= 'a' && epFile <= 'h') {
        const int column = epFile - 'a';
        // With the top side Black: rank 3 means a White (bottom) pawn on rank 4
        // (row 4) and Black to move; rank 6 a Black (top) pawn on rank 5 (row 3).
        int row = -1;
        PieceCode mover = 0, taker = 0;
        if (epRank == '3' && side == 1) {
            row = 4;
            mover = BottomPawn;
            taker = TopPawn;
        } else if (epRank == '6' && side == 0) {
            row = 3;
            mover = TopPawn;
            taker = BottomPawn;
        }
        if (row >= 0) {
            const int pawnSquare = SquareAt(row, column);
            if (board[pawnSquare] == mover && (board[pawnSquare - 1] == taker || board[pawnSquare + 1] == taker))
                ep = static_cast<std::uint8_t>(column);
        }
    }

    pos.GameBoard = board;
    pos.CastleRights[0] = castle;
    pos.EpFile[0] = ep;
    pos.GameMoveCount = 0;
    pos.HalfmoveClock = 0;
    front.ForceMode = 1;
    front.OutOfBook = 1;
    hash.clear();
    pos.Flipped = 0;
    pos.SideToMove = side;
    front.EngineMoveCount = 0;
    front.OpponentMoveCount = 0;
    time.ClockReceived = 0;

    pos.TopInCheck[0] = TopKingInCheck(pos.GameBoard);
    pos.BottomInCheck[0] = BottomKingInCheck(pos.GameBoard);
    RecordStartingPosition();

    out.line("Setting up the receaved board position : ");
    ShowBoard();
    LogBoard();
}

// ---------------------------------------------------------------------------
// Time control

void Engine::ReadClock() {
    ShortText& line = front.InputLine;
    line.appendBlanks(8);
    std::size_t count = 0;
    const std::int64_t value = ReadNumberField(line, 6, 7, count);
    if (count == 0) return;  // "time" without a number is ignored

    time.RemainingClock = value;
    time.ClockReceived = 1;
    time.RemainingClock -= 500;
    if (time.RemainingClock < 20) time.RemainingClock = 20;
    if (time.MovesPerControl > 0) {
        const std::int64_t played = front.EngineMoveCount % time.MovesPerControl;
        const std::int64_t movesLeft = time.MovesPerControl - played;
        time.ClockTimeTarget = time.RemainingClock / movesLeft;
        if (played == time.MovesPerControl - 1) time.ClockTimeTarget = time.RemainingClock - 10;
    } else {
        time.ClockTimeTarget = time.RemainingClock / 52 + 72 * static_cast<std::int64_t>(time.IncrementSeconds);
        if (time.RemainingClock - 50 < time.ClockTimeTarget) time.ClockTimeTarget = time.RemainingClock - 50;
    }
}

void Engine::SetLevel() {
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

void Engine::SetSearchDepth() {
    ShortText& line = front.InputLine;
    line.appendBlanks(8);
    time.FixedDepth = 0;
    time.MoveTimeTarget = 2120000000;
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

void Engine::SetSearchTime() {
    ShortText& line = front.InputLine;
    line.appendBlanks(11);
    time.FixedDepth = 0;
    std::size_t count = 0;
    const std::int64_t seconds = ReadNumberField(line, 4, 7, count);
    out.line(ShortText("Setting searchtime per move to: ").appendNumber(seconds).append(" seconds").view());
    time.MoveTimeTarget = seconds * 100 - 10;
}

void Engine::PrintHelp() {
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
