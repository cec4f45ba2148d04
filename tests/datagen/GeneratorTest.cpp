// Data runs of a few short games: the same seed gives the same bytes on any
// number of threads, a killed run continues to the same file, a run with
// other settings is refused, and every record written is a quiet, legal
// position that appears once.
#include "Generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>

#include "RealBoard.h"
#include "position/Game.h"
#include "support/TempDir.h"

namespace tarvolen::datagen {
namespace {

SelfPlayOptions TinyGames(std::uint64_t seed) {
    SelfPlayOptions options;
    options.seed = seed;
    options.nodes = 500;
    options.hashMegabytes = 4;
    return options;
}

RunOptions RunIn(const testing::TempDir& dir, const std::string& folder, std::uint32_t games, int threads) {
    RunOptions run;
    run.outFolder = dir.str() + "/" + folder;
    run.games = games;
    run.threads = threads;
    run.bookPath = TARVOLEN_SOURCE_DIR "/data/book-lines.txt";
    return run;
}

std::string Bytes(const testing::TempDir& dir, const std::string& folder) {
    return dir.read(folder + "/" + DataFileName);
}

TEST(Generator, SameSeedSameBytesOnAnyNumberOfThreads) {
    const testing::TempDir dir;
    const RunReport one = RunGenerator(TinyGames(3), RunIn(dir, "one", 2, 1), nullptr);
    ASSERT_TRUE(one.ok) << one.error;
    const RunReport two = RunGenerator(TinyGames(3), RunIn(dir, "two", 2, 2), nullptr);
    ASSERT_TRUE(two.ok) << two.error;
    EXPECT_EQ(one.gamesPlayed, 2u);
    EXPECT_GT(one.positionsWritten, 20u);
    EXPECT_EQ(Bytes(dir, "one"), Bytes(dir, "two"));
    const RunReport other = RunGenerator(TinyGames(4), RunIn(dir, "other", 2, 1), nullptr);
    ASSERT_TRUE(other.ok) << other.error;
    EXPECT_NE(Bytes(dir, "one"), Bytes(dir, "other"));
}

TEST(Generator, KilledRunContinuesToTheSameFile) {
    const testing::TempDir dir;
    ASSERT_TRUE(RunGenerator(TinyGames(5), RunIn(dir, "whole", 3, 1), nullptr).ok);
    const std::string whole = Bytes(dir, "whole");

    // Two games, then the second one cut in the middle as a kill would
    // leave it; the same command with three games.
    ASSERT_TRUE(RunGenerator(TinyGames(5), RunIn(dir, "killed", 2, 1), nullptr).ok);
    const std::string twoGames = Bytes(dir, "killed");
    ASSERT_LT(twoGames.size(), whole.size());
    ASSERT_EQ(whole.compare(0, twoGames.size(), twoGames), 0);
    TrainingFileReader reader;
    ASSERT_TRUE(reader.Open(dir.str() + "/killed/" + DataFileName));
    GameBlock first;
    ASSERT_TRUE(reader.Next(first));
    const std::uint64_t afterFirst = reader.goodBytes();
    const std::uint64_t cut = (afterFirst + twoGames.size()) / 2;
    std::filesystem::resize_file(dir.str() + "/killed/" + DataFileName, cut);

    const RunReport resumed = RunGenerator(TinyGames(5), RunIn(dir, "killed", 3, 2), nullptr);
    ASSERT_TRUE(resumed.ok) << resumed.error;
    EXPECT_EQ(resumed.gamesBefore, 1u);
    EXPECT_EQ(resumed.gamesPlayed, 2u);
    EXPECT_EQ(resumed.bytesDropped, cut - afterFirst);
    EXPECT_EQ(Bytes(dir, "killed"), whole);

    // Once every game is there, the same command adds nothing.
    const RunReport again = RunGenerator(TinyGames(5), RunIn(dir, "killed", 3, 1), nullptr);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.gamesPlayed, 0u);
    EXPECT_EQ(again.gamesBefore, 3u);
    EXPECT_EQ(Bytes(dir, "killed"), whole);
}

TEST(Generator, RunWithOtherSettingsIsRefused) {
    const testing::TempDir dir;
    ASSERT_TRUE(RunGenerator(TinyGames(6), RunIn(dir, "set", 1, 1), nullptr).ok);
    const std::string before = Bytes(dir, "set");
    SelfPlayOptions other = TinyGames(6);
    other.nodes = 600;
    const RunReport refused = RunGenerator(other, RunIn(dir, "set", 2, 1), nullptr);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("other settings"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("nodes=600"), std::string::npos) << refused.error;
    EXPECT_EQ(Bytes(dir, "set"), before);

    std::filesystem::create_directories(dir.path() / "foreign");
    dir.write("foreign/data.tvd", "some other program's file, long enough for a header");
    const RunReport foreign = RunGenerator(TinyGames(6), RunIn(dir, "foreign", 1, 1), nullptr);
    EXPECT_FALSE(foreign.ok);
    EXPECT_NE(foreign.error.find("not a Tarvolen training-data file"), std::string::npos) << foreign.error;
}

// A data set of the network's games is a data set of its own: its games
// differ from the classic evaluation's, and neither continues the other.
TEST(Generator, NetworkGamesMakeADataSetOfTheirOwn) {
    const testing::TempDir dir;
    SelfPlayOptions network = TinyGames(7);
    network.network = true;
    EXPECT_EQ(TinyGames(7).SettingsText(1).find("eval="), std::string::npos);
    EXPECT_NE(network.SettingsText(1).find(" eval=network"), std::string::npos);
    const RunReport played = RunGenerator(network, RunIn(dir, "net", 1, 1), nullptr);
    ASSERT_TRUE(played.ok) << played.error;
    EXPECT_GT(played.positionsWritten, 10u);
    ASSERT_TRUE(RunGenerator(TinyGames(7), RunIn(dir, "classic", 1, 1), nullptr).ok);
    EXPECT_NE(Bytes(dir, "net"), Bytes(dir, "classic"));
    const RunReport refused = RunGenerator(TinyGames(7), RunIn(dir, "net", 2, 1), nullptr);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("other settings"), std::string::npos) << refused.error;
}

TEST(Generator, EveryRecordIsAQuietLegalPositionWrittenOnce) {
    const testing::TempDir dir;
    const RunReport report = RunGenerator(TinyGames(8), RunIn(dir, "data", 3, 2), nullptr);
    ASSERT_TRUE(report.ok) << report.error;
    TrainingFileReader reader;
    ASSERT_TRUE(reader.Open(dir.str() + "/data/" + DataFileName)) << reader.error();
    std::unordered_set<std::uint64_t> keys;
    GameBlock block;
    std::uint64_t records = 0;
    std::uint32_t games = 0;
    while (reader.Next(block)) {
        EXPECT_EQ(block.game, games++);
        EXPECT_NE(block.ending, GameEnding::NoOpening);
        for (const TrainingRecord& r : block.records) {
            ++records;
            const std::string fen = ToFen(r.position, r.ply / 2 + 1);
            // The engine takes it as a position to play from (one king a
            // side, no pawn on the last ranks, the side not to move not in
            // check), and the side to move is not in check either.
            Game game;
            game.NewGame();  // a position text needs the boards' frames
            ASSERT_TRUE(game.SetUpPosition(fen)) << fen;
            EXPECT_FALSE(SideToMoveInCheck(game.position())) << fen;
            TrainingPosition back = ToTrainingPosition(game.position());
            back.halfmoveClock = r.position.halfmoveClock;
            EXPECT_EQ(back, r.position) << fen;
            EXPECT_LT(std::abs(r.score), 31000) << fen;
            EXPECT_EQ(r.result, block.result) << fen;
            // The games begin at the initial position: White moves at even plies.
            EXPECT_EQ(r.position.sideToMove, r.ply % 2) << fen;
            EXPECT_TRUE(keys.insert(PositionKey(r.position)).second) << "twice: " << fen;
        }
    }
    EXPECT_EQ(reader.error(), "");
    EXPECT_EQ(games, 3u);
    EXPECT_EQ(records, report.positionsWritten);
    EXPECT_GT(records, 30u);
}

}  // namespace
}  // namespace tarvolen::datagen
