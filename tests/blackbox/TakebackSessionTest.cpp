// Takebacks: "undo" takes back one half-move, "remove" two.  What follows a
// takeback must be exactly what follows in a session that never played the
// taken-back moves: the replies to typed moves, the claims, the board and
// the engine's search at a fixed depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// The lines from the last "Hint: ..." line on, with the time columns of
// thinking lines and the speed of the statistics line masked: they depend
// on the machine.
std::vector<std::string> FromHint(const std::vector<std::string>& lines) {
    std::size_t start = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("Hint: ", 0) == 0) start = i;
    std::vector<std::string> kept;
    for (std::size_t i = start; i < lines.size(); ++i) {
        std::string line = lines[i];
        const bool thinking = line.size() > 31 && line[0] >= '1' && line[0] <= '9' && line[1] != '-';
        if (thinking) line.replace(11, 9, 9, '#');
        const std::size_t speed = line.find("n/sec:");
        if (speed != std::string::npos) line.erase(speed);
        kept.push_back(line);
    }
    return kept;
}

struct TakebackCase {
    const char* name;
    const char* start;     // the set-up: "new" or a setboard line
    const char* played;    // moves played and kept
    const char* takenBack; // moves played and then taken back
    const char* takeback;  // the takeback commands
    const char* after;     // what follows: moves, then a search
};

class Takeback : public ::testing::TestWithParam<TakebackCase> {};

TEST_P(Takeback, ContinuesAsIfTheMovesWereNeverPlayed) {
    const TakebackCase& c = GetParam();
    for (const char* mode : {"xboard", "new"}) {  // xboard mode, and the console with its boards
        const std::string head = std::string(mode) + "\n" + c.start + "\nforce\n" + c.played;
        TempDir a, b;
        const SessionResult withTakeback =
            RunSession(a.str(), head + c.takenBack + c.takeback + "hint\n" + c.after + "quit\n");
        const SessionResult fresh = RunSession(b.str(), head + "hint\n" + c.after + "quit\n");
        ASSERT_EQ(withTakeback.exitCode, 0);
        // Everything from the "Hint: ..." line on.
        const auto got = FromHint(withTakeback.lines);
        const auto want = FromHint(fresh.lines);
        ASSERT_FALSE(want.empty()) << mode;
        EXPECT_EQ(got, want) << c.name << " in " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Takeback,
    ::testing::Values(
        TakebackCase{"AfterACapture", "new", "e2e4\nd7d5\n", "e4d5\n", "undo\n", "e4e5\nf7f6\nsd 3\ngo\n"},
        TakebackCase{"AfterACastling", "new", "e2e4\ne7e5\ng1f3\nb8c6\nf1c4\ng8f6\n", "e1g1\n", "undo\n",
                     "d2d3\nf8c5\ne1g1\nsd 3\ngo\n"},
        TakebackCase{"AfterAnEnPassantCapture", "new", "e2e4\na7a6\ne4e5\nd7d5\n", "e5d6\n", "undo\n",
                     "d2d4\nsd 3\ngo\n"},
        TakebackCase{"AfterAPromotion", "setboard 8/2P2k2/8/8/8/8/6p1/4K3 w - - 0 1", "", "c7c8n\ng2g1q\n",
                     "remove\n", "c7c8q\nsd 3\ngo\n"},
        TakebackCase{"AfterACheck", "new", "e2e4\nf7f6\n", "d1h5\n", "undo\n", "d2d4\ng7g5\nd1h5\n"},
        TakebackCase{"TwoPairsBackIntoTheOpening", "new", "d2d4\n", "d7d5\nc2c4\ne7e6\ng1f3\n",
                     "remove\nremove\n", "g8f6\nsd 3\ngo\n"},
        // A repetition claim counts only the positions still in the game.
        TakebackCase{"RepetitionHistoryRestored", "new", "g1f3\ng8f6\nf3g1\nf6g8\ng1f3\ng8f6\n", "f3g1\nf6g8\n",
                     "remove\n", "f3g1\nf6g8\n"}),
    [](const ::testing::TestParamInfo<TakebackCase>& info) { return std::string(info.param.name); });

// A book move taken back: the engine answers from the book again, as it
// does in a session where the game never left the book.  And once the
// engine has searched (the book closed for the game), taking its move back
// into book territory opens the book again.
TEST(TakebackSession, BookMovesAfterATakeback) {
    // 1.e4 e5 2.Nf3 Nc6: one game line.
    const std::string book = "UE-=_N\"3e UE-=_N\"3e UE-=_N\"3e \n";
    struct Case {
        const char* name;
        const char* withTakeback;
        const char* fresh;
        const char* bookLine;  // the engine's answer
    };
    const Case cases[] = {
        {"BookMoveTakenBack", "xboard\nsd 2\ne2e4\nforce\nundo\ngo\nquit\n", "xboard\nsd 2\nforce\ne2e4\ngo\nquit\n",
         "0 0 0 0 e5  ,from openingbook"},
        // 3.d4 left the book and the engine searched; two pairs back the game
        // stands after 1.e4 e5 and the engine, now White, plays from the book.
        {"SearchTakenBackIntoTheBook", "xboard\nsd 2\ne2e4\ng1f3\nd2d4\nforce\nremove\nremove\ngo\nquit\n",
         "xboard\nsd 2\nforce\ne2e4\ne7e5\ngo\nquit\n", "0 0 0 0 Nf3  ,from openingbook"},
    };
    for (const Case& c : cases) {
        TempDir a, b;
        a.write("Tarvolen.bk", book);
        b.write("Tarvolen.bk", book);
        const SessionResult withTakeback = RunSession(a.str(), c.withTakeback);
        const SessionResult fresh = RunSession(b.str(), c.fresh);
        ASSERT_GE(withTakeback.lines.size(), 4u) << c.name;
        ASSERT_GE(fresh.lines.size(), 4u) << c.name;
        // The engine's answer after the takeback and the fresh session's: the
        // book line and the move, then the shut-down.
        const std::vector<std::string> got(withTakeback.lines.end() - 4, withTakeback.lines.end());
        const std::vector<std::string> want(fresh.lines.end() - 4, fresh.lines.end());
        EXPECT_EQ(got, want) << c.name;
        EXPECT_EQ(want[0], c.bookLine) << c.name;
    }
}

// At the start of a game, after a set-up position, or asked for more than
// was played: nothing changes, and the console says so.
TEST(TakebackSession, NothingToTakeBack) {
    struct Case {
        const char* input;
        std::vector<std::string> replies;  // the lines the takebacks printed
    };
    const Case cases[] = {
        {"undo\nremove\n", {"Cannot take back: not enough moves played", "Cannot take back: not enough moves played"}},
        {"setboard 7k/8/8/8/8/8/8/R6K w - - 0 1\nundo\n", {"Cannot take back: not enough moves played"}},
        {"force\ne2e4\nremove\n", {"Cannot take back: not enough moves played"}},
        {"xboard\nundo\nremove\n", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const SessionResult r = RunSession(dir.str(), std::string(c.input) + "quit\n");
        EXPECT_EQ(r.exitCode, 0) << c.input;
        std::vector<std::string> refusals;
        for (const auto& line : r.lines)
            if (line.rfind("Cannot take back", 0) == 0) refusals.push_back(line);
        EXPECT_EQ(refusals, c.replies) << c.input;
    }
}

}  // namespace
}  // namespace tarvolen::testing

namespace tarvolen::testing {
namespace {

int MovesAnnounced(const std::vector<std::string>& lines) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("move ", 0) == 0; }));
}

// At the console, "undo" of the engine's own move leaves the engine waiting
// (in force mode) instead of replying again at once; "go" lets it play.
TEST(ConsoleTakeback, UndoOfTheEnginesMoveWaitsForTheUser) {
    TempDir dir;
    const SessionResult waits = RunSession(dir.str(), "sd 2\ne2e4\nundo\n");
    EXPECT_EQ(MovesAnnounced(waits.lines), 1);
    const SessionResult goes = RunSession(dir.str(), "sd 2\ne2e4\nundo\ngo\n");
    EXPECT_EQ(MovesAnnounced(goes.lines), 2);
    // "remove" leaves the user to move, as before.
    const SessionResult removes = RunSession(dir.str(), "sd 2\ne2e4\nremove\nd2d4\n");
    EXPECT_EQ(MovesAnnounced(removes.lines), 2);
}

}  // namespace
}  // namespace tarvolen::testing
