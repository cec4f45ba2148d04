// The real binary at start-up and shut-down, with and without its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// Takes a by value and appends b, so the caller's vector is left as it was. The expected outputs
// below are built by chaining it.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The last two lines of every session that ends cleanly, whether by quit or by the end of input.
const std::vector<std::string> ShutDownLines{"Freeing hashtable memory..", "Done."};

TEST(StartUpSession, PlainStartAndQuitWithNoFiles) {
    TempDir dir;
    const SessionResult r = RunSession(dir.str(), "quit\n");
    EXPECT_EQ(r.lines, Concat(PlainStartUpLines(), ShutDownLines));
    EXPECT_EQ(r.exitCode, 0);
    // Nothing here turns logging on, so no log file may be left in the folder.
    EXPECT_FALSE(dir.exists("Tarvolen.log"));
}

TEST(StartUpSession, EndOfInputEndsAsQuitDoes) {
    TempDir dir;
    // The empty input ends the session at once. "hint" with and without a newline must both be
    // answered before the same shut-down an explicit quit gives.
    for (const std::string input : {"", "hint\n", "hint"}) {
        const SessionResult r = RunSession(dir.str(), input);
        std::vector<std::string> expected = PlainStartUpLines();
        if (!input.empty()) expected.push_back("Hint: none");
        EXPECT_EQ(r.lines, Concat(expected, ShutDownLines)) << "input: " << input;
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST(StartUpSession, StartUpTextsNeverSayNotFound) {
    // xboard takes any line containing "not found" as a failed engine start.
    struct Case {
        std::string config, book;  // "-": no such file
    };
    const std::vector<Case> cases{
        {"-", "-"},              // neither file
        {"ht 16\nlog 1\n", ""},  // both, the book empty
        {"", "-"},               // an empty configuration
    };
    for (const Case& c : cases) {
        TempDir dir;
        // "-" writes nothing, while "" writes an empty file. So the third case differs from the
        // first only by an empty configuration being present.
        if (c.config != "-") dir.write("TConfig.txt", c.config);
        if (c.book != "-") dir.write("Tarvolen.bk", c.book);
        const SessionResult r = RunSession(dir.str(), "quit\n");
        // The whole start-up and shut-down were printed...
        ASSERT_GE(r.lines.size(), 3u) << c.config;
        EXPECT_EQ(r.lines[0], "Tarvolen 2.0 chess engine by Rell Quon");
        EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "Ready to play! Goodluck"), 1) << c.config;
        EXPECT_EQ(std::vector<std::string>(r.lines.end() - 2, r.lines.end()), ShutDownLines) << c.config;
        // ...and none of it says "not found".
        for (const auto& line : r.lines) EXPECT_EQ(line.find("not found"), std::string::npos) << line;
    }
}

TEST(StartUpSession, CommandLineSearchHoldsWhateverTheConfigurationSays) {
    const std::vector<std::string> plain = PlainStartUpLines();
    // plain[2] to plain[5] are the configuration's and the tables' lines,
    // plain[6] "Done".
    const std::string noFile = plain[2], reading = "Reading settings from configuration-file (TConfig.txt)";
    // plain[3] to plain[5] follow the missing-file line. A search change asked for on the command
    // line is expected between plain[2] and them.
    const std::string unknown = plain[3], switching = plain[4], preparing = plain[5];
    const std::string strongOn = "Settings changed: Strong search is turned on.";
    const std::string classicOn = "Settings changed: Classic search is turned on.";
    struct Case {
        std::string arguments, config;  // "-": no configuration file
        std::vector<std::string> lines;  // from plain[2] up to "Done"
        std::string search;              // the search it thinks with
    };
    // The last --search given wins: "strong" then "classic" gives Classic with no announcement,
    // the same lines as "classic" alone. With "sea 1", the file's change appears right after its
    // line, and a command line asking for the same adds nothing. With "sea 0", the command line's
    // change comes after the whole file, just before the table is prepared.
    const std::vector<Case> cases{
        {"--search strong", "-", {noFile, strongOn, unknown, switching, preparing}, "Strong"},
        {"--search=strong", "-", {noFile, strongOn, unknown, switching, preparing}, "Strong"},
        {"--search classic", "-", {noFile, unknown, switching, preparing}, "Classic"},
        {"--search strong --search classic", "-", {noFile, unknown, switching, preparing}, "Classic"},
        // The file's choice is announced with its line, and only a change
        // after it.
        {"--search strong", "sea 1\nht 8\n", {reading, "sea 1  ", strongOn, "ht 8  ", preparing}, "Strong"},
        {"--search classic", "sea 1\nht 8\n", {reading, "sea 1  ", strongOn, "ht 8  ", classicOn, preparing}, "Classic"},
        {"--search strong", "sea 0\nht 8\n", {reading, "sea 0  ", "ht 8  ", strongOn, preparing}, "Strong"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.config != "-") dir.write("TConfig.txt", c.config);
        const SessionResult r = RunSession(dir.str(), "quit\n", c.arguments);
        // The banner and blank line, then the case's own lines, then plain[6] ("Done") and
        // everything the plain start-up prints after it.
        std::vector<std::string> expected{plain[0], plain[1]};
        expected = Concat(expected, c.lines);
        expected.insert(expected.end(), plain.begin() + 6, plain.end());
        EXPECT_EQ(r.lines, Concat(expected, ShutDownLines)) << c.arguments << " / " << c.config;
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.errors, "");
        // The search that thinks, as UCI names it.
        const SessionResult uci = RunSession(dir.str(), "uci\nquit\n", c.arguments);
        EXPECT_EQ(std::count(uci.lines.begin(), uci.lines.end(),
                             "option name Search type combo default " + c.search + " var Classic var Strong"),
                  1)
            << c.arguments << " / " << c.config;
    }
}

TEST(StartUpSession, BookFilePresentIsAnnounced) {
    TempDir dir;
    dir.write("Tarvolen.bk", "");
    const SessionResult r = RunSession(dir.str(), "quit\n");
    ASSERT_GT(r.lines.size(), 7u);
    EXPECT_EQ(r.lines[7], "Openingbook found (Tarvolen.bk)");
}

TEST(StartUpSession, ConfigurationWithEveryKey) {
    TempDir dir;
    // Accepted lines are echoed with two spaces appended. "rsn 4" gets no change line, only "rsn
    // 5" does, and "vid 1" gets none at all. "HT 32", " ht 32", "Log 1" and the comment are not
    // echoed and change nothing, so the table stays at 16 Mb. "kib 1 " keeps its trailing space,
    // giving three.
    dir.write("TConfig.txt",
              "ht 16\nlog 1\nhum 1\nspe 2\nsol 1\nrsn 4\nrsn 5\nslw 3\nvar 1\nkib 2\nvid 1\n"
              "HT 32\n ht 32\nLog 1\nkib 1 \n# a comment\n");
    const SessionResult r = RunSession(dir.str(), "quit\n");
    std::vector<std::string> expected{
        "Tarvolen 2.0 chess engine by Rell Quon",
        "",
        "Reading settings from configuration-file (TConfig.txt)",
        "ht 16  ",
        "log 1  ",
        "Settings changed: Create log-file is turned on.",
        "hum 1  ",
        "Settings changed: Imitate \"human-behaviour\" is turned on.",
        "spe 2  ",
        "Settings changed: Speculative style is turned on to setting 2",
        "sol 1  ",
        "Settings changed: Solve-mode (Brute force) is turned on.",
        "rsn 4  ",
        "rsn 5  ",
        "Settings changed: Resign is turned on to 5 pawns behind. ",
        "slw 3  ",
        "Settings changed: Speed limitation turned on to mode 3",
        "var 1  ",
        "Settings changed: Vary moves with random values turned on.",
        "kib 2  ",
        "Settings changed: Kibitzing turned on to mode 2",
        "vid 1  ",
        "kib 1   ",
        "Settings changed: Kibitzing turned on to mode 1",
        "Preparing 16 Mb for hashtables... (2075000 entries)",
        "Done",
        "No openingbook (Tarvolen.bk) found!",
        "",
        "Type :",
        "huh [enter] ,to get a short list of commands.",
        "",
        "Starting new game",
    };
    // The start board follows "Starting new game". Then the ready line, a blank and the
    // announcement line end the start-up.
    expected = Concat(expected, InitialBoardLines());
    expected = Concat(expected, {"Ready to play! Goodluck", "",
                                 "tellics kibitz Tarvolen 2.0 by Rell Quon, is ready to play! Goodluck"});
    EXPECT_EQ(r.lines, Concat(expected, ShutDownLines));
    EXPECT_EQ(r.exitCode, 0);
}

TEST(StartUpSession, HashSizeClampsAndFallbacks) {
    struct Case {
        std::string line;
        std::vector<std::string> messages;  // after the echoed line
    };
    const std::string unknown = "Hashtable size unknown (or no line with \"ht X\" (with X in MB) in config file)";
    const std::string switching = "Size has to be a minimum of 4 MB, to a maximum of 64 MB. Switching to 8 MB";
    // 3 rises to 4 and 99 drops to 64, but 0 and 128 get two messages and fall back to 8. The
    // expected entry counts grow by 125000 per Mb: 4 Mb gives 575000, 8 Mb gives 1075000.
    const std::vector<Case> cases{
        {"ht 3", {"Preparing 4 Mb for hashtables... (575000 entries)"}},
        {"ht 99", {"Preparing 64 Mb for hashtables... (8075000 entries)"}},
        {"ht 8", {"Preparing 8 Mb for hashtables... (1075000 entries)"}},
        {"ht 0", {unknown, switching, "Preparing 8 Mb for hashtables... (1075000 entries)"}},
        {"ht 128", {unknown, switching, "Preparing 8 Mb for hashtables... (1075000 entries)"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("TConfig.txt", c.line + "\n");
        const SessionResult r = RunSession(dir.str(), "quit\n");
        // Strictly greater, so lines[4 + messages.size()] ("Done") can be read; for "ht 0" that is
        // index 7.
        ASSERT_GT(r.lines.size(), 4 + c.messages.size()) << c.line;
        EXPECT_EQ(r.lines[2], "Reading settings from configuration-file (TConfig.txt)");
        EXPECT_EQ(r.lines[3], c.line + "  ");
        for (std::size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(r.lines[4 + i], c.messages[i]) << c.line;
        EXPECT_EQ(r.lines[4 + c.messages.size()], "Done") << c.line;
    }
}

TEST(StartUpSession, ConfigurationWithWindowsLineEnds) {
    TempDir dir;
    // The \r of each line end must be dropped before echoing and parsing. "ht 16\r" still gives a
    // 16 Mb table, and "kib 1\r" still turns kibitzing on.
    dir.write("TConfig.txt", "ht 16\r\nkib 1\r\n");
    const SessionResult r = RunSession(dir.str(), "quit\n");
    ASSERT_GT(r.lines.size(), 7u);
    EXPECT_EQ(r.lines[3], "ht 16  ");
    EXPECT_EQ(r.lines[4], "kib 1  ");
    EXPECT_EQ(r.lines[5], "Settings changed: Kibitzing turned on to mode 1");
    EXPECT_EQ(r.lines[6], "Preparing 16 Mb for hashtables... (2075000 entries)");
}

TEST(StartUpSession, EmptyConfigurationFileGivesOneEmptyLine) {
    TempDir dir;
    dir.write("TConfig.txt", "");
    const SessionResult r = RunSession(dir.str(), "quit\n");
    ASSERT_GT(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[2], "Reading settings from configuration-file (TConfig.txt)");
    // An empty file is read, but with no "ht" line the hash-size message follows the reading line
    // directly.
    EXPECT_EQ(r.lines[3], "Hashtable size unknown (or no line with \"ht X\" (with X in MB) in config file)");
}

TEST(StartUpSession, LogFileIsCreatedAfreshEachRun) {
    TempDir dir;
    dir.write("TConfig.txt", "log 1\n");
    // The first run answers a hint while logging. The second run's expected log has no trace of
    // it, so the file must be written anew, not appended to.
    RunSession(dir.str(), "hint\nquit\n");
    const SessionResult r = RunSession(dir.str(), "quit\n");
    EXPECT_EQ(r.exitCode, 0);
    std::string expected =
        "Tarvolen 2.0 By Rell Quon                   Log-file\n"
        "-------------------------------------------------------\n"
        // Which configuration was read: the working folder's.
        "Configuration-file used: ./TConfig.txt\n"
        "Starting new game\n";
    for (const auto& line : InitialBoardLines()) expected += line + "\n";
    expected += "Ready to play! Goodluck\nFrom user: quit\n";
    EXPECT_EQ(dir.read("Tarvolen.log"), expected);
}

TEST(StartUpSession, UnwritableLogTurnsLoggingOffWithOneLine) {
    TempDir dir;
    dir.write("TConfig.txt", "log 1\n");
    // A folder in the log file's place cannot be opened as a file.
    std::filesystem::create_directory(dir.path() / "Tarvolen.log");
    // After logging fails, the hint must still be answered, third from the end. The failure must
    // be reported exactly once, however many lines would have been logged.
    const SessionResult r = RunSession(dir.str(), "hint\nquit\n");
    EXPECT_EQ(r.exitCode, 0);
    int offLines = 0;
    for (const auto& line : r.lines)
        if (line == "Logging is off: Tarvolen.log cannot be written") ++offLines;
    EXPECT_EQ(offLines, 1);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[r.lines.size() - 3], "Hint: none");
}

}  // namespace
}  // namespace tarvolen::testing
