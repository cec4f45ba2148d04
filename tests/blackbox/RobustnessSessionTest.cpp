// Whatever arrives on standard input or sits in the engine's folder, it goes
// on or ends cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// Tells whether any line begins with prefix. rfind from position 0 can only match at the start, so
// "move e2e4" counts for "move " but "a move " does not. An empty list gives false.
bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// One line of 100000 'e' characters comes first, then a hint. The hint must still be answered. Its
// reply is third from the end because a clean quit always ends with the two shut-down lines.
TEST(RobustnessSession, HugeLineIsCutAndTheEngineGoesOn) {
    TempDir dir;
    const SessionResult r = RunSession(dir.str(), std::string(100000, 'e') + "\nhint\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[r.lines.size() - 3], "Hint: none");
}

TEST(RobustnessSession, InputClosedWhileThinkingEndsAfterTheMove) {
    TempDir dir;
    // The last "go" has no newline and input ends there. The search must still finish and print
    // its move before the end of input shuts the program down.
    const SessionResult r = RunSession(dir.str(), "xboard\nsd 5\ngo");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Contains(r.lines, "move "));
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines.back(), "Done.");
}

TEST(RobustnessSession, UnreadableConfigurationAndBook) {
    // Folders in the files' places: they open but cannot be read as text.
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "TConfig.txt");
    std::filesystem::create_directory(dir.path() / "Tarvolen.bk");
    const SessionResult r = RunSession(dir.str(), "xboard\nsd 2\ngo\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    // With neither file usable, the table still gets its 8 Mb.
    EXPECT_TRUE(Contains(r.lines, "Preparing 8 Mb for hashtables"));
    EXPECT_TRUE(Contains(r.lines, "move "));
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), "Done.");
}

TEST(RobustnessSession, GarbledBookIsNeverTrusted) {
    TempDir dir;
    // The book holds symbols, two high bytes, a 300-character line and an unterminated last line.
    // The engine must still search and play, and no line may begin with "Illegal".
    dir.write("Tarvolen.bk", "!!!!e ((e \n\x7f\x80zz\n" + std::string(300, 'Y') + "\nabc");
    const SessionResult r = RunSession(dir.str(), "xboard\nsd 2\ngo\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Contains(r.lines, "move "));
    EXPECT_FALSE(Contains(r.lines, "Illegal"));
}

TEST(RobustnessSession, SetboardJunkNeverCrashes) {
    TempDir dir;
    const std::string refused = "tellusererror Illegal position";
    const std::string taken = "Setting up the receaved board position : ";
    struct Case {
        std::string text, reply;
    };
    // Order matters: the replies collected below are compared in this order, so a case must be
    // moved together with its reply.
    const std::vector<Case> cases{
        {"setboard 99999999/8/8/8/8/8/8/8 w - - 0 1", refused},
        {"setboard kKkKkKkK/8/8/8/8/8/8/8 w KQkq a9 0 1", refused},
        {"setboard k7/8/8/8/8/8/8/7K w KQkqKQkqKQkqKQkq", taken},
        {"setboard 7k/8/8/8/8/8/8/K7 b - h3 0 1", taken},
        {"sebboardk7/8/8/8/8/8/8/7K w", refused},
        {"setboard k/7K", refused},
    };
    std::string input = "xboard\n";
    // Each case gets its own "sd 2" and "go", refused or taken. So six cases must give six depth
    // confirmations and six moves.
    for (const Case& c : cases) input += c.text + "\nsd 2\ngo\n";
    input += "quit\n";
    const SessionResult r = RunSession(dir.str(), input);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[r.lines.size() - 2], "Freeing hashtable memory..");
    EXPECT_EQ(r.lines.back(), "Done.");

    // Every text is answered, and after each the engine takes the depth and plays.
    std::vector<std::string> replies, expected;
    int depths = 0, moves = 0;
    for (const auto& line : r.lines) {
        // Exact equality: a reply with anything after the expected text is not collected, and the
        // comparison below then fails.
        if (line == refused || line == taken) replies.push_back(line);
        if (line == "Setting searchdepth to: 2 ply") ++depths;
        if (line.rfind("move ", 0) == 0) ++moves;
    }
    for (const Case& c : cases) expected.push_back(c.reply);
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(depths, 6);
    EXPECT_EQ(moves, 6);
}

}  // namespace
}  // namespace tarvolen::testing
