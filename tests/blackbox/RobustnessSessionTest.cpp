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

bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(RobustnessSession, HugeLineIsCutAndTheEngineGoesOn) {
    TempDir dir;
    const SessionResult r = RunSession(dir.str(), std::string(100000, 'e') + "\nhint\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[r.lines.size() - 3], "Hint: none");
}

TEST(RobustnessSession, InputClosedWhileThinkingEndsAfterTheMove) {
    TempDir dir;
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
    EXPECT_TRUE(Contains(r.lines, "Preparing 8 Mb for hashtables"));
    EXPECT_TRUE(Contains(r.lines, "move "));
    EXPECT_EQ(r.lines.back(), "Done.");
}

TEST(RobustnessSession, GarbledBookIsNeverTrusted) {
    TempDir dir;
    dir.write("Tarvolen.bk", "!!!!e ((e \n\x7f\x80zz\n" + std::string(300, 'Y') + "\nabc");
    const SessionResult r = RunSession(dir.str(), "xboard\nsd 2\ngo\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Contains(r.lines, "move "));
    EXPECT_FALSE(Contains(r.lines, "Illegal"));
}

TEST(RobustnessSession, SetboardJunkNeverCrashes) {
    TempDir dir;
    const std::vector<std::string> texts{
        "setboard 99999999/8/8/8/8/8/8/8 w - - 0 1",
        "setboard kKkKkKkK/8/8/8/8/8/8/8 w KQkq a9 0 1",
        "setboard k7/8/8/8/8/8/8/7K w KQkqKQkqKQkqKQkq",
        "setboard 7k/8/8/8/8/8/8/K7 b - h3 0 1",
        "sebboardk7/8/8/8/8/8/8/7K w",
        "setboard k/7K",
    };
    std::string input = "xboard\n";
    for (const auto& t : texts) input += t + "\nsd 2\ngo\n";
    input += "quit\n";
    const SessionResult r = RunSession(dir.str(), input);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.lines.back(), "Done.");
}

}  // namespace
}  // namespace tarvolen::testing
