// Commands typed at the real binary, compared line by line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// What the session printed after the start-up lines and before the shut-down lines.
std::vector<std::string> Reply(const std::string& input) {
    // Each call runs the binary in a fresh empty folder, so no config, book or log from another
    // test affects the reply.
    TempDir dir;
    const SessionResult r = RunSession(dir.str(), input);
    // The number of start-up lines the engine prints before it reads any input; the reply starts
    // after them.
    const std::size_t head = PlainStartUpLines().size();
    EXPECT_EQ(r.exitCode, 0);
    // Even an empty reply needs the start-up lines plus the two shut-down lines, "Freeing
    // hashtable memory.." and "Done.".
    EXPECT_GE(r.lines.size(), head + 2);
    // Returning early on a short output keeps the slices below inside the vector; the failed
    // expectation above already reports the problem.
    if (r.lines.size() < head + 2) return {};
    EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + static_cast<long>(head)),
              PlainStartUpLines());
    EXPECT_EQ(r.lines[r.lines.size() - 2], "Freeing hashtable memory..");
    EXPECT_EQ(r.lines.back(), "Done.");
    // Only the middle part is returned: the start-up block and the last two lines are left out.
    return std::vector<std::string>(r.lines.begin() + static_cast<long>(head), r.lines.end() - 2);
}

// With a bare quit after xboard, the six feature lines are the whole reply, in this order.
TEST(CommandSession, XboardAnnouncesItsFeatures) {
    EXPECT_EQ(Reply("xboard\nquit\n"),
              (std::vector<std::string>{"feature setboard=1", "feature analyze=0", "feature time=1",
                                        "feature myname=\"Tarvolen 2.0\"", "feature ping=1", "feature done=1"}));
}

TEST(CommandSession, PingIsAnsweredWithItsNumber) {
    // 4294967296 is 2^32, one past the largest 32-bit unsigned value, yet it is echoed digit for
    // digit; a ping with no number gets a bare "pong", and the trailing carriage return does not
    // reach the echo.
    EXPECT_EQ(Reply("ping 1\nping 4294967296\r\nping\nquit\n"),
              (std::vector<std::string>{"pong 1", "pong 4294967296", "pong"}));
}

// Any unknown word such as "huh" prints the help text; "hint" with no search behind it prints
// "Hint: none".
TEST(CommandSession, HelpAndHint) {
    EXPECT_EQ(Reply("huh\nhint\nquit\n"),
              (std::vector<std::string>{
                  "",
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
                  "",
                  "Hint: none",
              }));
}

TEST(CommandSession, TimeControlMessagesEchoThePaddedLine) {
    // The expected lines show that the depth is not echoed as typed: sd 1 shows 2, sd 45 shows 39,
    // and both sd 0 and sd 123 show 0. The level lines end in trailing blanks.
    EXPECT_EQ(Reply("level 40 5 0\nlevel 0 2 12\nlevel 40 0:30 0\nsd 1\nsd 45\nsd 0\nsd 123\nst 7\nquit\n"),
              (std::vector<std::string>{
                  "Setting timecontrol to: level 40 5 0         ",
                  "Setting timecontrol to: level 0 2 12         ",
                  "Setting timecontrol to: level 40 0:30 0         ",
                  "Setting searchdepth to: 2 ply",
                  "Setting searchdepth to: 39 ply",
                  "Setting searchdepth to: 0 ply",
                  "Setting searchdepth to: 0 ply",
                  "Setting searchtime per move to: 7 seconds",
              }));
}

// A line may fill all 255 characters the engine keeps; the lines that echo it
// add their prefix in front and keep every character, on the screen and in the log.
TEST(CommandSession, EchoesOfLongLinesKeepEveryCharacter) {
    // One case per typed line, with what it must produce on the screen and in the log.
    struct Case {
        std::string line;                 // as typed
        std::vector<std::string> shown;   // between the greeting and the shut-down
        std::vector<std::string> logged;  // the log after its greeting
    };
    // 13 + 236 + 4 = 253 characters, so the level echo adds two blanks to reach 255.
    const std::string level253 = "level 40 5 0 " + std::string(236, '.') + "tail";  // 253 characters
    // 13 + 287 = 300 characters; only the first 255 survive, both on the screen and in the log.
    const std::string level300 = "level 0 2 12 " + std::string(287, '-');           // 300: the last 45 are dropped
    const std::string level255 = level300.substr(0, 255);
    // 4 + 250 = 254 characters: the four-character move followed by junk is refused as an illegal
    // move and echoed in full.
    const std::string move254 = "e2e5" + std::string(250, 'y');                      // 254 characters
    const std::vector<Case> cases{
        // Padded by the level reader with blanks up to the 255 characters a line holds.
        {level253, {"Setting timecontrol to: " + level253 + "  "}, {"From user: " + level253, "From user: quit"}},
        {level300, {"Setting timecontrol to: " + level255}, {"From user: " + level255, "From user: quit"}},
        {move254,
         {"Illegal move: " + move254},
         {"From user: " + move254, "Illegal move: " + move254, "From user: quit"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // "log 1" in the config makes the engine write Tarvolen.log, which the second half of the
        // loop reads.
        dir.write("TConfig.txt", "log 1\n");
        const SessionResult r = RunSession(dir.str(), c.line + "\nquit\n");
        EXPECT_EQ(r.exitCode, 0);
        std::size_t greeting = 0;
        while (greeting < r.lines.size() && r.lines[greeting] != "Ready to play! Goodluck") ++greeting;
        // Checks there are enough lines for the slice below to start two lines after the greeting
        // and end before the two shut-down lines.
        ASSERT_LE(greeting + 4, r.lines.size()) << c.line;
        EXPECT_EQ(std::vector<std::string>(r.lines.begin() + static_cast<long>(greeting) + 2, r.lines.end() - 2),
                  c.shown)
            << c.line;
        EXPECT_EQ(std::vector<std::string>(r.lines.end() - 2, r.lines.end()),
                  (std::vector<std::string>{"Freeing hashtable memory..", "Done."}));

        std::vector<std::string> log;
        // TempDir::read returns the whole log as one string; getline splits it into lines without
        // their newlines.
        std::istringstream text(dir.read("Tarvolen.log"));
        for (std::string line; std::getline(text, line);) log.push_back(line);
        std::size_t logGreeting = 0;
        while (logGreeting < log.size() && log[logGreeting] != "Ready to play! Goodluck") ++logGreeting;
        ASSERT_LT(logGreeting, log.size()) << c.line;
        // In the log only one line follows the greeting before the user's lines, so the slice
        // starts at +1, not +2 as on the screen.
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(logGreeting) + 1, log.end()), c.logged)
            << c.line;
    }
}

TEST(CommandSession, TimeAndUnknownLinesPrintNothing) {
    // Time commands, bare or protocol words the engine accepts silently, a "?" and an upper-case
    // move must all print nothing at all.
    EXPECT_EQ(Reply("time 30000\notim 30000\ntime\naccepted setboard\nrandom\ncomputer\npost\nhard\n"
                    "result 1-0 {x}\nwhite\nblack\n?\nE2E4\nquit\n"),
              std::vector<std::string>{});
}

TEST(CommandSession, NewShowsTheBoardOnlyAtTheConsole) {
    std::vector<std::string> expected{"Starting new game"};
    // At the console, "new" prints the full board between the start and the greeting lines.
    for (const auto& line : InitialBoardLines()) expected.push_back(line);
    expected.push_back("Ready to play! Goodluck");
    expected.push_back("");
    EXPECT_EQ(Reply("new\nquit\n"), expected);

    const std::vector<std::string> xboard = Reply("xboard\nnew\nquit\n");
    // The first six reply lines are the xboard feature lines; after them the board is left out in
    // xboard mode.
    EXPECT_EQ(std::vector<std::string>(xboard.begin() + 6, xboard.end()),
              (std::vector<std::string>{"Starting new game", "Ready to play! Goodluck", ""}));
}

const std::vector<std::string> SetUpBoard{
    "Setting up the receaved board position : ",
    "",
    "r . b q k . . r  8",
    "p p p p . p p p  7",
    ". . n . . n . .  6",
    ". . b . p . . .  5",
    ". . B . P . . .  4",
    ". . . . . N . .  3",
    "P P P P . P P P  2",
    "R N B Q K . . R  1",
    "",
    "a b c d e f g h",
    "",
};

TEST(CommandSession, SetboardShowsTheBoardInBothModes) {
    // A position from the Italian game with White to move and both sides keeping castling rights;
    // it matches the board in SetUpBoard.
    const std::string fen = "setboard r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4\n";
    EXPECT_EQ(Reply(fen + "quit\n"), SetUpBoard);
    const std::vector<std::string> xboard = Reply("xboard\n" + fen + "quit\n");
    // Here the board is printed in xboard mode too, unlike after "new".
    EXPECT_EQ(std::vector<std::string>(xboard.begin() + 6, xboard.end()), SetUpBoard);
}

TEST(CommandSession, IllegalPositionIsRefused) {
    const std::vector<std::string> refused{"tellusererror Illegal position"};
    struct Case {
        std::string text;
        std::vector<std::string> reply;
    };
    // Each case is a setboard text with the reply it must get, checked independently of the
    // others.
    const std::vector<Case> cases{
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1", refused},                    // no kings
        // Not refused: a text that ends after the board is read as far as it goes.
        {"setboard k7/8/8/8/8/8/8/7K",
         {"Setting up the receaved board position : ", "", "k . . . . . . .  8", ". . . . . . . .  7",
          ". . . . . . . .  6", ". . . . . . . .  5", ". . . . . . . .  4", ". . . . . . . .  3",
          ". . . . . . . .  2", ". . . . . . . K  1", "", "a b c d e f g h", ""}},
        {"setboard kk6/8/8/8/8/8/8/7K w - - 0 1", refused},                 // two black kings
        {"setboard k7/8/8/8/8/8/8/6PK w - - 0 1", refused},                 // pawn on the first rank
        {"setboard kP6/8/8/8/8/8/8/7K w - - 0 1", refused},                 // pawn on the last rank
        {"setboard k7/pppppppp/pppppppp/pp6/8/8/8/7K w - - 0 1", refused},  // 19 black men
        {"setboard", refused},                                              // nothing at all
        {"setboard r7/k5QK/8/8/8/8/8/8 w - - 0 1", refused},                // Black, not to move, in check
    };
    // Each case runs in its own session, with quit added so the session ends normally.
    for (const Case& c : cases) EXPECT_EQ(Reply(c.text + "\nquit\n"), c.reply) << c.text;
}

TEST(CommandSession, LongLinesAreCutNotSplit) {
    // If the rest of the long line became a line of its own, "hint" would be answered.
    const std::string longLine = std::string(255, 'x') + "hint";
    // An empty reply shows that the overflow was dropped rather than read as a second line.
    EXPECT_EQ(Reply(longLine + "\nquit\n"), std::vector<std::string>{});
    // After a 1000-character line the next real line is still read normally.
    EXPECT_EQ(Reply(std::string(1000, 'y') + "\nhint\nquit\n"), std::vector<std::string>{"Hint: none"});
}

TEST(CommandSession, CarriageReturnsBelongToTheLineEnd) {
    // With CRLF endings every command must act exactly as it does with a plain newline.
    const std::vector<std::string> reply = Reply("xboard\r\nhint\r\nsd 4\r\nquit\r\n");
    EXPECT_EQ(reply, (std::vector<std::string>{"feature setboard=1", "feature analyze=0", "feature time=1",
                                               "feature myname=\"Tarvolen 2.0\"", "feature ping=1", "feature done=1",
                                               "Hint: none", "Setting searchdepth to: 4 ply"}));
}

TEST(CommandSession, BinaryJunkIsHarmless) {
    std::string junk;
    // 37 is odd, so over 256 consecutive values of i the formula hits every byte value once; 2000
    // bytes therefore contain every byte value.
    for (int i = 0; i < 2000; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
    // Newlines are turned into blanks so the junk stays on one line, cut at 255 characters, before
    // "hint".
    for (char& c : junk)
        if (c == '\n') c = ' ';
    EXPECT_EQ(Reply(junk + "\nhint\nquit\n"), std::vector<std::string>{"Hint: none"});
}

}  // namespace
}  // namespace tarvolen::testing
