// The real binary with an opening book in its folder: book moves in the
// opening for either colour, then searched moves once the game leaves it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

const std::string Header = "Ply Score  Time     Nodes      Best move and expected line";

bool StartsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }

// The lines that tell where the engine's moves came from, in order.
std::vector<std::string> MoveStory(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (StartsWith(line, "Found position in openingbook") || StartsWith(line, "move ") || line == Header ||
            line.find(",from openingbook") != std::string::npos)
            kept.push_back(line);
    return kept;
}

// 1.e4 e5 2.Nf3 Nc6: one game line.
const std::string OneLineBook = "UE-=_N\"3e UE-=_N\"3e UE-=_N\"3e \n";

TEST(BookSession, EngineAnswersFromTheBookThenSearchesWithEitherColour) {
    struct Case {
        std::string colour, input;
        std::vector<std::string> story;
    };
    const std::vector<Case> cases{
        // At the console the book move is announced in words; 3.d4 is not in the book.
        {"Black",
         "sd 2\ne2e4\ng1f3\nd2d4\nquit\n",
         {"Found position in openingbook. My choice: e5", "move e7e5",
          "Found position in openingbook. My choice: Nc6", "move b8c6", Header, "move g8f6"}},
        // Under xboard as a thinking line; the book's line ends after 2...Nc6.
        {"White",
         "xboard\nsd 2\ngo\ne7e5\nb8c6\nquit\n",
         {"0 0 0 0 e4  ,from openingbook", "move e2e4", "0 0 0 0 Nf3  ,from openingbook", "move g1f3", Header,
          "move f1c4"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("Tarvolen.bk", OneLineBook);
        const SessionResult r = RunSession(dir.str(), c.input);
        EXPECT_EQ(r.exitCode, 0) << c.colour;
        ASSERT_GT(r.lines.size(), 7u) << c.colour;
        EXPECT_EQ(r.lines[7], "Openingbook found (Tarvolen.bk)") << c.colour;
        EXPECT_EQ(MoveStory(r.lines), c.story) << c.colour;
    }
}

#ifdef TARVOLEN_BOOK_FILE
TEST(BookSession, ShippedBookAnswersTheFirstMovesOfBothColours) {
    std::ifstream file(TARVOLEN_BOOK_FILE, std::ios::binary);
    std::ostringstream book;
    book << file.rdbuf();
    ASSERT_FALSE(book.str().empty());
    const char* inputs[] = {"xboard\nsd 2\ngo\nquit\n", "xboard\nsd 2\ne2e4\nquit\n", "xboard\nsd 2\nd2d4\nquit\n"};
    for (const std::string input : inputs) {
        TempDir dir;
        dir.write("Tarvolen.bk", book.str());
        const SessionResult r = RunSession(dir.str(), input);
        EXPECT_EQ(r.exitCode, 0);
        const std::vector<std::string> story = MoveStory(r.lines);
        ASSERT_EQ(story.size(), 2u) << input;
        EXPECT_TRUE(StartsWith(story[0], "0 0 0 0 ")) << story[0];
        EXPECT_TRUE(StartsWith(story[1], "move ")) << story[1];
    }
}
#endif

}  // namespace
}  // namespace tarvolen::testing
