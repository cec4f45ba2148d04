// The opening book: its encoding, the walk over its entries, and the lookup at
// the start of an engine turn, on small hand-written book files.
//
// Book characters used below (33 + 8 x row + file, row 0 is rank 8):
//   a8 !  b8 "  e8 %  g8 '   c7 +  d7 ,  e7 -   c6 3  d6 4  e6 5  f6 6
//   c5 ;  d5 <  e5 =   b5 :  c4 C  d4 D  e4 E   c3 K  f3 N
//   c2 S  d2 T  e2 U   b1 Z  c1 [  e1 ]  f1 ^  g1 _
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/Book.h"
#include "frontend/BookWalk.h"
#include "support/EngineFixture.h"

namespace tarvolen::testing {
namespace {

// Types a line as the main loop would for the colour to move.
std::vector<std::string> Type(TestEngine& t, const std::string& line) {
    XboardFrontEnd& e = *t.engine;
    t.console.output.clear();
    e.front.InputLine.assign(line);
    e.InterpretLine();
    if (e.InputIsCoordinateMove()) e.TryUserMove(e.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
    return t.console.output;
}

// One pass of the engine stage: a new turn, and with a book move its end.
std::vector<std::string> EngineTurn(TestEngine& t) {
    t.console.output.clear();
    t.engine->EngineStage();
    return t.console.output;
}

// The engine's "move ..." line among the output, or "" when it has none.
std::string MoveLine(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        if (line.rfind("move ", 0) == 0) return line;
    return "";
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& line : lines)
        if (line == wanted) return true;
    return false;
}

// An engine in xboard mode (no boards shown) with the given book.
struct BookEngine {
    TestEngine t;
    XboardFrontEnd& e;
    explicit BookEngine(const std::string& book, std::vector<std::uint32_t> draws = {}) : e(*t.engine) {
        t.dir.write("Tarvolen.bk", book);
        t.random = ScriptedRandom(std::move(draws));
        t.started();
        t.command("xboard");
    }
};

TEST(BookEncoding, SquaresInRealCoordinatesWhateverTheOrientation) {
    struct Case {
        Square normal, turned;  // the same real square in both orientations
        char c;
    };
    const Case cases[] = {
        {21, 98, '!'},  // a8
        {28, 91, '('},  // h8
        {91, 28, 'Y'},  // a1
        {98, 21, '`'},  // h1
        {85, 34, 'U'},  // e2
        {65, 54, 'E'},  // e4
        {76, 43, 'N'},  // f3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SquareToBookChar(c.normal, 0), c.c) << int(c.normal);
        EXPECT_EQ(SquareToBookChar(c.turned, 1), c.c) << int(c.turned);
        EXPECT_EQ(BookCharToSquare(c.c, 0), c.normal) << c.c;
        EXPECT_EQ(BookCharToSquare(c.c, 1), c.turned) << c.c;
    }
    // Characters that name no square give no square.
    const char noSquares[] = {' ', 'e', 'a', '\0', '\x1f'};
    for (char c : noSquares) EXPECT_EQ(BookCharToSquare(c, 0), 0) << int(c);
}

TEST(BookEncoding, KeyOfTheGameRecordInRealCoordinates) {
    for (const bool engineWhite : {false, true}) {
        TestEngine t;
        XboardFrontEnd& e = t.started();
        t.command("xboard");
        if (engineWhite) t.command("go");  // the board is turned before any move
        t.command("force");
        Type(t, "e2e4");
        Type(t, "c7c5");
        Type(t, "g1f3");
        EXPECT_EQ(BuildBookKey(e.game.position()), "UE+;_N") << engineWhite;
    }
}

std::vector<std::string> Walk(const std::string& book) { return ExaminedEntries(book); }

TEST(BookReader, WalksThreeEntriesALineButOnlyTheFirstOfTheLast) {
    struct Case {
        const char* name;
        std::string book;
        std::vector<std::string> examined;
    };
    const std::vector<Case> cases{
        {"whole lines", "Ae Be Ce \nDe Fe Ge \n", {"A", "B", "C", "D"}},
        {"last line without its line end", "Ae Be Ce \nDe Fe Ge ", {"A", "B", "C", "D"}},
        {"windows line ends", "Ae Be Ce \r\nDe Fe Ge \r\n", {"A", "B", "C", "D"}},
        {"one line", "Ae Be Ce \n", {"A"}},
        {"empty file", "", {}},
        // A short line is read as far as it goes; its missing entries are absent.
        {"line of two entries", "Ae Be \nDe Fe Ge \nHe He He \n", {"A", "B", "D", "F", "G", "H"}},
        {"line of one entry, no blank after it", "Ae\nDe Fe Ge \nHe He He \n", {"A", "D", "F", "G", "H"}},
        // An entry without its 'e' runs to the end of its line, never past it.
        {"entry without its e", "Ae BC\nDe Fe Ge \nHe He He \n", {"A", "BC", "D", "F", "G", "H"}},
        {"first entry without its e", "AB CD\nDe Fe Ge \nHe He He \n", {"AB CD", "D", "F", "G", "H"}},
        // Empty lines hold no entry.
        {"empty line", "Ae Be Ce \n\nDe Fe Ge \nHe He He \n", {"A", "B", "C", "D", "F", "G", "H"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.book), c.examined) << c.name;
}

TEST(BookReader, ExaminesAtMost30001Entries) {
    std::string book;
    for (int i = 0; i < 10001; ++i) book += "Ae Be Ce \n";  // 30003 entries
    book += "De De De \n";
    const std::vector<std::string> seen = Walk(book);
    EXPECT_EQ(seen.size(), 30001u);
    EXPECT_EQ(seen.back(), "A");  // entry 30000 is the first of line 10000
}

TEST(BookLookUp, CandidateRule) {
    struct Case {
        const char* entry;
        const char* key;
        int n;
        bool candidate;
    };
    const Case cases[] = {
        {"UE-=e ", "", 0, true},       // at the start every entry is one,
        {"e ", "", 0, true},           // even one without a move
        {"UE-=e ", "UE", 1, true},     // continues 1.e4 with e5
        {"UE-=e ", "TD", 1, false},    // another first move
        {"UEe ", "UE", 1, false},      // ends where the game stands
        {"UE-=e ", "UE-=_N", 3, false},  // ends before it
        {"UE", "UE", 1, false},        // no 'e', and nothing after the key within the line
        {"UE-", "UE", 1, false},       // half a move is no move
        {"UE-=_N\"3e ", "UE-=_N", 3, true},
        {"UE-=_N\"3e ", "UE-=_O", 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBookCandidate(ShortText(c.entry), ShortText(c.key), c.n), c.candidate)
            << c.entry << " / " << c.key;
}

TEST(BookLookUp, EveryExaminedEntryIsACandidateAtTheStart) {
    // The engine plays White (the board turned): the first move is drawn from
    // all examined entries; the two skipped entries of the last line (1.Nf3)
    // are never drawn.
    const std::string book = "UE-=e UE+;e TD,<e \nSC-=e _N'6e _N'6e \n";
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "move e2e4"}, {1, "move e2e4"}, {2, "move d2d4"}, {3, "move c2c4"}, {4, "move e2e4"}};
    for (const auto& [draw, move] : cases) {
        BookEngine b(book, {draw});
        b.t.command("go");
        ASSERT_EQ(b.e.game.position().Flipped, 1);
        EXPECT_EQ(MoveLine(EngineTurn(b.t)), move) << draw;
        EXPECT_EQ(b.e.core.book.moveChosen, 1);
    }
}

TEST(BookLookUp, DrawPicksWithinTheRunEndingAtTheLastCandidate) {
    // After 1.e4 the candidates are entries 2..6: five replies in a run that
    // follows two entries of 1.d4 (whose second moves would be legal too).
    const std::string book =
        "TD,<e TD'6e UE-=e \n"
        "UE-5e UE+;e UE+3e \n"
        "UE,4e SCe SCe \n";
    const char* replies[] = {"move e7e5", "move e7e6", "move c7c5", "move c7c6", "move d7d6"};
    for (std::uint32_t draw = 0; draw < 5; ++draw) {
        BookEngine b(book, {draw});
        Type(b.t, "e2e4");
        EXPECT_EQ(MoveLine(EngineTurn(b.t)), replies[draw]) << draw;
    }
}

TEST(BookLookUp, EntryEndingWhereTheGameStandsIsNoCandidate) {
    // After 1.e4 e5 2.Nf3 only the third entry goes on (2...Nc6); the second
    // ends there.  Were it counted, the draw of 0 would pick it and fail.
    BookEngine b("UE-=e UE-=_Ne UE-=_N\"3e \nTD,<e TD,<e TD,<e \n");
    Type(b.t, "e2e4");
    EXPECT_EQ(MoveLine(EngineTurn(b.t)), "move e7e5");
    Type(b.t, "g1f3");
    EXPECT_EQ(MoveLine(EngineTurn(b.t)), "move b8c6");
}

TEST(BookLookUp, OneBookServesBothColours) {
    const std::string book = "UE+;_N\"3e UE+;_N\"3e UE+;_N\"3e \n";  // 1.e4 c5 2.Nf3 Nc6
    {
        BookEngine white(book);
        white.t.command("go");
        EXPECT_EQ(MoveLine(EngineTurn(white.t)), "move e2e4");
        Type(white.t, "c7c5");
        EXPECT_EQ(MoveLine(EngineTurn(white.t)), "move g1f3");
    }
    {
        BookEngine black(book);
        Type(black.t, "e2e4");
        EXPECT_EQ(MoveLine(EngineTurn(black.t)), "move c7c5");
        Type(black.t, "g1f3");
        EXPECT_EQ(MoveLine(EngineTurn(black.t)), "move b8c6");
    }
}

TEST(BookLookUp, TheBookMoveFeedsTheEndOfTheTurn) {
    BookEngine b("UE-=e UE-=e UE-=e \n");
    Type(b.t, "e2e4");
    XboardFrontEnd& e = b.e;
    e.driver.state().BestRootIndex = 7;
    e.driver.state().IterationDepth = e.driver.state().Horizon = e.driver.state().NominalHorizon = 9;
    e.driver.state().StopSearch = 0;
    // Everything else calls for resigning, but a book move never does.
    e.settings.ResignThreshold = 1;
    e.driver.state().Score = -5000;
    e.driver.StartTurnClock();
    b.t.clock.now += 1000;
    e.driver.MeasureElapsed();
    e.LookUpBook();
    EXPECT_EQ(e.core.book.moveChosen, 1);
    EXPECT_EQ(e.driver.state().BestRootIndex, 0);
    EXPECT_EQ(e.game.position().Moves.from(0, 1), 35);  // e7
    EXPECT_EQ(e.game.position().Moves.to(0, 1), 55);    // e5
    EXPECT_EQ(e.game.position().Moves.promotion(0, 1), 5);
    EXPECT_EQ(e.driver.state().StopSearch, 1);
    EXPECT_EQ(e.driver.state().IterationDepth, 2);
    EXPECT_EQ(e.driver.state().Horizon, 2);
    EXPECT_EQ(e.driver.state().NominalHorizon, 2);
    EXPECT_FALSE(e.ShouldResign());
    // The search board holds the game position with the ply-1 state.
    EXPECT_EQ(e.game.position().SearchBoard, e.game.position().GameBoard);
    EXPECT_EQ(e.game.position().CastleRights[1], e.game.position().CastleRights[0]);
    EXPECT_EQ(e.game.position().EpFile[1], e.game.position().EpFile[0]);
}

TEST(BookLookUp, TextsAtTheConsoleInXboardModeAndInTheLog) {
    for (const bool console : {true, false}) {
        TestEngine t;
        t.dir.write("Tarvolen.bk", "UE-=e UE-=e UE-=e \n");
        t.dir.write("TConfig.txt", "log 1\nkib 1\n");
        XboardFrontEnd& e = t.started();
        if (!console) t.command("xboard");
        Type(t, "e2e4");
        const std::vector<std::string> out = EngineTurn(t);
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out[0], console ? "Found position in openingbook. My choice: e5" : "0 0 0 0 e5  ,from openingbook");
        EXPECT_EQ(out[1], "move e7e5");
        EXPECT_EQ(out[2], "tellics kibitz Found in openingbook.");
        EXPECT_FALSE(Contains(out, ShortText(ThinkingHeader).str()));
        const std::string log = t.dir.read("Tarvolen.log");
        EXPECT_NE(log.find("Found position in openingbook. My choice: e5\nMy move: e7e5\n"), std::string::npos);
        EXPECT_EQ(e.driver.state().NodeCount, 0u);
        EXPECT_EQ(e.game.position().SideToMove, 0);
    }
}

TEST(BookLookUp, HumanSettingDelaysTheBookMove) {
    TestEngine t;
    t.dir.write("Tarvolen.bk", "UE-=e UE-=e UE-=e \n");
    t.dir.write("TConfig.txt", "hum 1\nlog 1\n");
    t.random = ScriptedRandom({0, 123});  // the entry, then the delay: 200 + 123 ms
    t.started();
    t.command("xboard");
    Type(t, "e2e4");
    const std::int64_t before = t.clock.now;
    const std::vector<std::string> out = EngineTurn(t);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[0], "0 0 0 0 e5  ,from openingbook");
    EXPECT_EQ(out[1], "Delaying 323 miliseconds because human-setting is on");
    EXPECT_EQ(out[2], "move e7e5");
    // 323 ms: the clock, counting hundredths, has to reach 33.
    EXPECT_EQ(t.clock.now - before, 33);
    EXPECT_NE(t.dir.read("Tarvolen.log").find("Delaying play because human-setting is on\n"), std::string::npos);
}

TEST(BookLookUp, OnlyLegalMovesOfTheEngineAreTaken) {
    struct Case {
        const char* name;
        std::vector<std::string> game;  // typed in force mode; the engine (Black) is then to move
        std::string book;
        const char* move;  // "" when the book move must be refused
    };
    const std::vector<Case> cases{
        // 1.e4 e5 2.Bb5: d7-d6 is generated but leaves the king attacked.
        {"pinned pawn", {"e2e4", "e7e5", "f1b5"}, "UE-=^:,4e UE-=^:,4e UE-=^:,4e \n", ""},
        {"unpinned pawn", {"e2e4", "e7e5", "f1c4"}, "UE-=^C,4e UE-=^C,4e UE-=^C,4e \n", "move d7d6"},
        // e8-e5 is no move at all.
        {"no move", {"e2e4", "e7e5", "f1b5"}, "UE-=^:%=e UE-=^:%=e UE-=^:%=e \n", ""},
        // Castling after the king has walked and come back: the rights of the
        // game position count, not what the scratch ply held before.
        {"castling without the right",
         {"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5", "b1c3", "e8e7", "d2d3", "e7e8", "c1g5"},
         "UE-=_N'6^C&;ZK%-TL-%[?%'e UE-=_N'6^C&;ZK%-TL-%[?%'e UE-=_N'6^C&;ZK%-TL-%[?%'e \n", ""},
        {"castling with the right",
         {"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5", "b1c3"},
         "UE-=_N'6^C&;ZK%'e UE-=_N'6^C&;ZK%'e UE-=_N'6^C&;ZK%'e \n", "move e8g8"},
    };
    for (const Case& c : cases) {
        BookEngine b(c.book);
        b.t.command("force");
        for (const auto& move : c.game) Type(b.t, move);
        b.t.command("go");
        ASSERT_EQ(b.e.game.position().Flipped, 0) << c.name;
        ASSERT_TRUE(b.e.game.position().topToMove()) << c.name;
        b.e.LookUpBook();
        EXPECT_EQ(b.e.core.book.moveChosen, c.move[0] != '\0' ? 1 : 0) << c.name;
        if (c.move[0] != '\0') {
            EXPECT_EQ(MoveLine(EngineTurn(b.t)), c.move) << c.name;
        } else {
            EXPECT_EQ(b.e.game.position().SearchBoard, b.e.game.position().GameBoard) << c.name;
            // The turn goes on with a search and the book is left for the game.
            const std::vector<std::string> out = EngineTurn(b.t);
            EXPECT_EQ(b.e.core.book.outOfBook, 1) << c.name;
            EXPECT_TRUE(Contains(out, ShortText(ThinkingHeader).str())) << c.name;
        }
    }
}

TEST(BookLookUp, MalformedLinesAreReadAsFarAsTheyGo) {
    struct Case {
        const char* name;
        std::string book;
        std::uint32_t draw;
        const char* move;
    };
    const Case cases[] = {
        // A line of one entry: the next line's entries follow it.
        {"short line", "TD,<e \nUE-=e UE-=e UE-=e \n", 0, "move e7e5"},
        // An entry without its 'e' still offers its moves...
        {"entry without e", "UE+;\nUE-=e UE-=e UE-=e \n", 0, "move c7c5"},
        {"entry without e, second draw", "UE+;\nUE-=e UE-=e UE-=e \n", 1, "move e7e5"},
        // ...but none past the end of its line.
        {"entry ending at the line end", "UE\nUE+;e UE+;e UE+;e \n", 0, "move c7c5"},
    };
    for (const Case& c : cases) {
        BookEngine b(c.book, {c.draw});
        Type(b.t, "e2e4");
        EXPECT_EQ(MoveLine(EngineTurn(b.t)), c.move) << c.name;
    }
}

TEST(BookLookUp, NoLookUpFromTheFiftiethHalfMove) {
    // Knights out and back (g1f3 g8f6 f3g1 f6g8) until the engine, Black, is
    // to move after 49 or 51 half-moves; the one entry goes one further.
    const std::string cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const std::string cycleChars[] = {"_N", "'6", "N_", "6'"};
    for (const int played : {49, 51}) {
        std::string entry;
        for (int i = 0; i <= played; ++i) entry += cycleChars[i % 4];
        BookEngine b(entry + "e \n");  // a line of one entry: no room for three
        b.t.command("force");
        for (int i = 0; i < played; ++i) Type(b.t, cycle[i % 4]);
        b.t.command("go");
        ASSERT_EQ(b.e.game.position().GameMoveCount, played);
        ASSERT_TRUE(b.e.game.position().topToMove());
        b.e.LookUpBook();
        EXPECT_EQ(b.e.core.book.moveChosen, played < 50 ? 1 : 0) << played;
    }
}

TEST(BookLookUp, BookRemovedAfterStartUpMeansASearch) {
    BookEngine b("UE-=e UE-=e UE-=e \n");
    ASSERT_EQ(b.e.core.book.available, 1);
    std::filesystem::remove(b.t.dir.path() / "Tarvolen.bk");
    Type(b.t, "e2e4");
    const std::vector<std::string> out = EngineTurn(b.t);
    EXPECT_EQ(b.e.core.book.moveChosen, 0);
    EXPECT_EQ(b.e.core.book.outOfBook, 1);
    EXPECT_TRUE(Contains(out, ShortText(ThinkingHeader).str()));
}

TEST(BookLookUp, LeftForTheRestOfTheGameAndBackAfterNew) {
    // 1.d4 is not in the book: the engine searches and the book stays closed
    // for the rest of the game; "new" opens it again.
    BookEngine b("UE-=e UE-=e UE-=e \n");
    Type(b.t, "d2d4");
    b.e.LookUpBook();
    EXPECT_EQ(b.e.core.book.moveChosen, 0);
    EngineTurn(b.t);
    EXPECT_EQ(b.e.core.book.outOfBook, 1);
    b.t.command("new");
    EXPECT_EQ(b.e.core.book.outOfBook, 0);
    Type(b.t, "e2e4");
    EXPECT_EQ(MoveLine(EngineTurn(b.t)), "move e7e5");
}

}  // namespace
}  // namespace tarvolen::testing
