// The engine without its protocol: its option table (checked values, the
// lines the UCI front end announces, the README's list), the limits of a
// search, and the game-level rules both front ends share.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "frontend/Engine.h"
#include "frontend/Options.h"
#include "search/Strength.h"
#include "support/EngineFixture.h"

namespace tarvolen {
namespace {

using testing::TestEngine;
using Status = OptionResult::Status;

// One row of the option table test: the name and text passed to SetOption, the status expected
// back and the exact message, where an empty message means the engine says nothing.
struct SetCase {
    const char* name;
    const char* value;
    Status status;
    const char* message;
};

// Every kind of option checks its value before anything changes.
TEST(EngineOptions, ValuesAreCheckedBeforeTheyAreSet) {
    // The rows run in order on one engine, so the checks after the loop see the last accepted
    // value of each option. Names and values are matched without regard to case ("threads",
    // "FALSE", "very SPECULATIVE"), and an accepted value may still carry a message, as Hash 128
    // does.
    const SetCase cases[] = {
        {"Threads", "0", Status::Refused, "refused Threads value: 0 (1 to 1024)"},
        {"Threads", "abc", Status::Refused, "refused Threads value: abc (1 to 1024)"},
        {"threads", "2", Status::Done, ""},
        {"Hash", "0", Status::Refused, "refused Hash value: 0 (1 to 33554432 MB)"},
        {"Hash", "128", Status::Done, "the classic search's table takes 64 MB (it takes 4 to 64)"},
        {"OwnBook", "maybe", Status::Refused, "refused OwnBook value: maybe (true or false)"},
        {"OwnBook", "FALSE", Status::Done, ""},
        {"Style", "Wild", Status::Refused, "refused Style value: Wild (Normal, Speculative or Very speculative)"},
        {"Style", "very SPECULATIVE", Status::Done, ""},
        {"Search", "Strong", Status::Done, ""},
        {"Evaluation", "Neural", Status::Refused, "refused Evaluation value: Neural (Classic or Network)"},
        {"Colour", "red", Status::Unknown, "unknown option: Colour"},
        {"UCI_Elo", "1200", Status::Done, ""},  // the limit is off: nothing to say
        {"UCI_Elo", "99999", Status::Refused, "refused UCI_Elo value: 99999 (1000 to 2000)"},
        {"UCI_Elo", "abc", Status::Refused, "refused UCI_Elo value: abc (1000 to 2000)"},
        {"UCI_LimitStrength", "on", Status::Refused, "refused UCI_LimitStrength value: on (true or false)"},
    };
    TestEngine t;
    t.started();
    // The engine core is reached only after started(), so the options act on a running engine.
    Engine& e = t.parts->core;
    for (const SetCase& c : cases) {
        const OptionResult result = e.SetOption(c.name, c.value);
        EXPECT_EQ(result.status, c.status) << c.name << ' ' << c.value;
        EXPECT_EQ(result.message, c.message) << c.name << ' ' << c.value;
    }
    // Threads was refused twice before "2" was taken, so 2 shows that a refused value leaves
    // nothing behind.
    EXPECT_EQ(e.driver.StrongThreads(), 2);
    EXPECT_FALSE(e.ownBook);
    EXPECT_EQ(e.settings.SpeculativeStyle, TripleStyle);
    EXPECT_EQ(e.settings.Search, SearchKind::Strong);
    EXPECT_EQ(e.settings.StrongEvaluation, StrongEval::Network);
}

// One step of the strength test; every step must be accepted, and the message is compared exactly.
struct StrengthCase {
    const char* name;
    const char* value;
    const char* message;  // what the engine says of the limit after it
};

// The strength limit says what it comes to whenever it is on after a change;
// a refused value keeps the one before, and off it says nothing.
TEST(EngineOptions, TheStrengthLimitSaysWhatItComesTo) {
    // Order matters: UCI_Elo 1000 is stored silently while the limit is off, then switching the
    // limit on reports that stored 1000. Higher Elo gives more nodes and less variation, until
    // 2000 has no variation at all; once the limit is off again, a new Elo is silent.
    const StrengthCase cases[] = {
        {"UCI_Elo", "1000", ""},
        {"UCI_LimitStrength", "true", "strength limited to 1000 Elo: 40 nodes a move, evaluation varied by up to 200 cp"},
        {"UCI_Elo", "1500", "strength limited to 1500 Elo: 4827 nodes a move, evaluation varied by up to 62 cp"},
        {"UCI_Elo", "1700", "strength limited to 1700 Elo: 50000 nodes a move, evaluation varied by up to 35 cp"},
        {"UCI_Elo", "2000", "strength limited to 2000 Elo: 1800000 nodes a move, evaluation not varied"},
        {"uci_elo", "1200", "strength limited to 1200 Elo: 245 nodes a move, evaluation varied by up to 138 cp"},
        {"UCI_LimitStrength", "false", ""},
        {"UCI_Elo", "1500", ""},
    };
    TestEngine t;
    t.started();
    Engine& e = t.parts->core;
    for (const StrengthCase& c : cases) {
        const OptionResult result = e.SetOption(c.name, c.value);
        EXPECT_EQ(result.status, Status::Done) << c.name << ' ' << c.value;
        EXPECT_EQ(result.message, c.message) << c.name << ' ' << c.value;
    }
    // Refused values keep the Elo before them.
    ASSERT_EQ(e.SetOption("UCI_Elo", "1300").status, Status::Done);
    // These are too high, below the minimum of 1000, not a number, empty and fractional; each is
    // refused and leaves 1300.
    for (const char* bad : {"99999", "999", "abc", "", "1300.5"})
        EXPECT_EQ(e.SetOption("UCI_Elo", bad).status, Status::Refused) << bad;
    EXPECT_EQ(e.settings.StrengthElo, 1300);
    EXPECT_FALSE(e.settings.LimitStrength);
    // While the limit is off the node budget stays at 0, even though an Elo is stored.
    EXPECT_EQ(e.settings.StrengthNodes, 0u);
    ASSERT_EQ(e.SetOption("UCI_LimitStrength", "TRUE").status, Status::Done);
    // Switching the limit on, here with upper-case "TRUE", derives the budget and variation from
    // the stored Elo through StrengthFor.
    EXPECT_EQ(e.settings.StrengthNodes, StrengthFor(1300).nodes);
    EXPECT_EQ(e.settings.StrengthNoise, StrengthFor(1300).evalNoise);
}

// A move to play keeps to the strength limit (and to a smaller limit of
// the interface's); an analysis searches at full strength, without the
// evaluation's offset.
TEST(EngineTurns, TheStrengthLimitBindsPlayOnly) {
    struct Case {
        bool limited;
        TurnPurpose purpose;
        std::uint64_t nodes;  // the interface's limit
        std::uint64_t limit;  // the turn's
        std::int16_t noise;
    };
    // 1500 is the default Elo, so these are the values a limited engine uses without an Elo being
    // set; the message table gives 4827 nodes for it.
    const std::uint64_t budget = StrengthFor(1500).nodes;
    const std::int16_t noise = StrengthFor(1500).evalNoise;
    // For play under the limit the turn takes the smaller of the interface's limit and the budget,
    // where 0 means the interface set none: 500 stays 500, while 5000 drops to 4827. Analysis
    // ignores both the budget and the variation.
    const Case cases[] = {
        {false, TurnPurpose::Play, 0, 0, 0},
        {false, TurnPurpose::Play, 5000, 5000, 0},
        {false, TurnPurpose::Analysis, 0, 0, 0},
        {true, TurnPurpose::Play, 0, budget, noise},
        {true, TurnPurpose::Play, 500, 500, noise},
        {true, TurnPurpose::Play, 5000, budget, noise},
        {true, TurnPurpose::Analysis, 0, 0, 0},
        {true, TurnPurpose::Analysis, 5000, 5000, 0},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so no option or turn carries over from the one before.
        TestEngine t;
        t.started();
        Engine& e = t.parts->core;
        ASSERT_TRUE(e.SetOption("UCI_LimitStrength", c.limited ? "true" : "false").ok());
        ASSERT_EQ(e.BeginTurn(false, c.purpose, c.nodes), TurnStart::Search);
        EXPECT_EQ(e.driver.NodeLimit(), c.limit) << c.limited << ' ' << c.nodes;
        EXPECT_EQ(e.settings.EvalNoise, c.noise) << c.limited << ' ' << c.nodes;
        // Each started turn is ended before the engine is destroyed.
        e.EndTurn();
    }
}

// The lines a UCI GUI reads show the value the engine has now.
TEST(EngineOptions, UciLinesShowTheCurrentValues) {
    TestEngine t;
    t.started();
    Engine& e = t.parts->core;
    // These two changes must show up as the defaults announced below, in place of the table's own.
    ASSERT_TRUE(e.SetOption("Style", "Speculative").ok());
    ASSERT_TRUE(e.SetOption("Ponder", "true").ok());
    std::vector<std::string> lines;
    for (const OptionRow& row : EngineOptions()) lines.push_back(UciOptionLine(row, e));
    // The lines follow the order of EngineOptions(), so reordering the table changes what a GUI is
    // told and breaks this comparison.
    const std::vector<std::string> expected{
        "option name Hash type spin default 8 min 1 max 33554432",
        "option name Threads type spin default 1 min 1 max 1024",
        "option name Clear Hash type button",
        "option name OwnBook type check default true",
        "option name Ponder type check default true",
        "option name Style type combo default Speculative var Normal var Speculative var Very speculative",
        "option name Vary Moves type check default false",
        "option name Search type combo default Classic var Classic var Strong",
        "option name Evaluation type combo default Network var Classic var Network",
        "option name EvalFile type string default built-in",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1500 min 1000 max 2000",
    };
    EXPECT_EQ(lines, expected);
}

// The README lists every option of the table with its kind, and no other.
TEST(EngineOptions, TheReadmeListsEveryOption) {
    std::ifstream file(std::string(TARVOLEN_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(file.is_open());
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    // Only the text from the "Options (" heading up to the paragraph that begins "`go` takes" is
    // searched, so bullets elsewhere in the README do not count.
    const std::size_t start = readme.find("\nOptions (");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = readme.find("\n\n`go` takes", start);
    ASSERT_NE(end, std::string::npos);
    const std::string list = readme.substr(start, end - start);
    std::set<std::string> listed;
    // Matches a bullet such as "- `Hash` spin": group 1 is the option's name and group 2 its kind.
    const std::regex item("\n- `([^`]+)` (spin|check|combo|button|string)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
        listed.insert((*it)[1].str() + " " + (*it)[2].str());
    std::set<std::string> table;
    // Indexed by the row's kind, so this list must follow the order of the kind enumeration.
    static constexpr const char* kinds[] = {"spin", "check", "combo", "button", "string"};
    for (const OptionRow& row : EngineOptions())
        table.insert(std::string(row.name) + " " + kinds[static_cast<int>(row.kind)]);
    // Sets are compared, so order and repeats in the README do not matter; a missing or extra
    // option, or a wrong kind, fails.
    EXPECT_EQ(listed, table);
}

struct LimitCase {
    const char* name;
    SearchLimits limits;
    bool limited;
    bool timed;
};

TEST(SearchLimitsTest, OnlyTimedPlayIsTimed) {
    // Limited is true for the engine's own clock, a move time, a depth or a node count, but not
    // for the other side's clock alone or for infinite alone. Timed needs some clock or a move
    // time, and infinite turns Timed off while the clock still counts as a limit.
    const LimitCase cases[] = {
        {"clock", {.clock = 60000}, true, true},
        {"other clock only", {.otherClock = 60000}, false, true},
        {"movetime", {.moveTime = 500}, true, true},
        {"depth", {.depth = 8}, true, false},
        {"nodes", {.nodes = 1000}, true, false},
        {"infinite", {.infinite = true}, false, false},
        {"infinite with a clock", {.clock = 60000, .infinite = true}, true, false},
        {"nothing", {}, false, false},
    };
    for (const LimitCase& c : cases) {
        EXPECT_EQ(c.limits.Limited(), c.limited) << c.name;
        EXPECT_EQ(c.limits.Timed(), c.timed) << c.name;
    }
}

TEST(SearchLimitsTest, TheTimeControlFollowsTheLimits) {
    // movesToGo fills both the moves still to go and the moves per control.
    const TimeControl clock = TimeControlFor({.clock = 60000, .increment = 1000, .movesToGo = 20});
    EXPECT_TRUE(clock.ClockReceived);
    EXPECT_EQ(clock.ClockMilliseconds, 60000);
    EXPECT_EQ(clock.IncrementMilliseconds, 1000);
    EXPECT_EQ(clock.MovesToGo, 20);
    EXPECT_EQ(clock.MovesPerControl, 20);
    const TimeControl moveTime = TimeControlFor({.moveTime = 1000});
    EXPECT_FALSE(moveTime.ClockReceived);
    EXPECT_EQ(moveTime.MoveTimeTarget, 95);
    // Only the other side's clock gives the default move time rather than a target from a clock.
    EXPECT_EQ(TimeControlFor({.otherClock = 1000}).MoveTimeTarget, DefaultMoveTime);
    // A depth is kept between 2 and 39: 50 becomes 39 and 1 becomes 2.
    EXPECT_EQ(TimeControlFor({.depth = 50}).FixedDepth, 39);
    EXPECT_EQ(TimeControlFor({.depth = 1}).FixedDepth, 2);
    // With no limits at all the move time is unlimited.
    EXPECT_EQ(TimeControlFor({}).MoveTimeTarget, UnlimitedMoveTime);
}

// A set-up position closes the book unless it is the initial one; a
// takeback reopens it where the game was still in it; a new game opens it.
TEST(EngineGame, TheBookFollowsTheGame) {
    TestEngine t;
    t.started();
    Engine& e = t.parts->core;
    EXPECT_FALSE(e.book.outOfBook);
    // A set-up position that is not the initial one closes the book; the initial one (true)
    // reopens it.
    e.PositionSetUp(false);
    EXPECT_TRUE(e.book.outOfBook);
    e.PositionSetUp(true);
    EXPECT_FALSE(e.book.outOfBook);
    t.engine->front.InputLine.assign("e2e4");
    t.engine->TryUserMove(Mover::Opponent);
    ASSERT_EQ(e.game.position().GameMoveCount, 1);
    // Marking the game out of book after one move and noting that state lets the takeback below
    // restore the state before the move, when the game was still in book.
    e.book.outOfBook = true;  // out of book after the first move
    e.NoteBookState();
    ASSERT_TRUE(e.TakeBack(1));
    EXPECT_FALSE(e.book.outOfBook);
    // No moves are left to take back, so a second takeback fails.
    EXPECT_FALSE(e.TakeBack(1));
    e.book.outOfBook = true;
    // A new game reopens the book, whatever state it was in.
    e.NewGame();
    EXPECT_FALSE(e.book.outOfBook);
}

}  // namespace
}  // namespace tarvolen
