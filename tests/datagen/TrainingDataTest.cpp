// The training-data format: positions taken from the engine's board in real
// colours, records and files that read back as written, and files that are
// not whole training data refused with a message that says why.
#include "TrainingData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "RealBoard.h"
#include "position/Game.h"
#include "support/TempDir.h"

namespace tarvolen::datagen {
namespace {

// The position of a FEN as the engine's game holds it, turned or not (the
// engine does not read the half-move clock: it is set here).
TrainingPosition FromEngine(const std::string& fen, bool turned) {
    // Sets up the position on a fresh game, so only the FEN and the orientation differ between
    // calls; a FEN the engine refuses is reported as a test failure but still returns whatever the
    // game holds.
    Game game;
    game.NewGame();  // a position text needs the boards' frames
    EXPECT_TRUE(game.SetUpPosition(fen)) << fen;
    if (turned) game.Turn();
    std::istringstream fields(fen);
    std::string skip;
    int halfmoves = 0;
    // Skips the board, side, castling and en-passant fields and reads the fifth field; for
    // "8/8/4k3/8/8/3K4/8/8 b - - 57 80" this gives 57.
    fields >> skip >> skip >> skip >> skip >> halfmoves;
    // Without this the clock would not survive into the TrainingPosition, and ToFen would not give
    // back the FEN's own text.
    game.position().HalfmoveClock = static_cast<std::uint8_t>(halfmoves);
    return ToTrainingPosition(game.position());
}

// Takes the text after the last space, so the FEN must end with its full-move field: "... 57 80"
// gives 80.
int FullmoveOf(const std::string& fen) { return std::stoi(fen.substr(fen.rfind(' ') + 1)); }

// Later tests pick entries by index (3 for its en-passant square and castling rights, 4 for the
// bare kings), so the order must stay. The last entry writes its castling letters as "qK" on
// purpose.
const char* const Fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/8/3pPp2/8/PPPP1PPP/RNBQKBNR b Kq e3 0 3",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w Qk d6 0 3",
    "8/8/4k3/8/8/3K4/8/8 b - - 57 80",
    "1n2k3/P7/8/8/8/8/7p/4K3 w - - 0 40",
    "r3k3/8/8/8/8/8/8/4K2R b qK - 12 30",
};

TEST(TrainingData, EngineBoardGivesTheRealPositionInEitherOrientation) {
    for (const std::string fen : Fens) {
        for (const bool turned : {false, true}) {
            const TrainingPosition p = FromEngine(fen, turned);
            // FEN orders the castling letters KQkq.
            std::string expected = fen;
            // ToFen writes the rights in KQkq order, so the expected text for " qK " is " Kq ".
            if (fen.find(" qK ") != std::string::npos) expected.replace(expected.find(" qK "), 4, " Kq ");
            EXPECT_EQ(ToFen(p, FullmoveOf(fen)), expected) << (turned ? "turned" : "as set up");
        }
    }
}

TEST(TrainingData, RecordsReadBackAsWritten) {
    // fen is an index into Fens; the cases take the score to ±31999, the ply to 65535 and the
    // result to each of -1, 0 and 1.
    const struct {
        int fen;
        std::int16_t score;
        std::int8_t result;
        std::uint16_t ply;
    } cases[] = {
        {0, 0, 0, 0},      {1, 31999, 1, 65535}, {2, -31999, -1, 5},
        {3, -1, 1, 4},     {4, 250, 0, 159},     {5, -7, -1, 78}, {6, 12, 0, 59},
    };
    for (const auto& c : cases) {
        TrainingRecord record;
        record.position = FromEngine(Fens[c.fen], false);
        record.score = c.score;
        record.result = c.result;
        record.ply = c.ply;
        const RecordBytes bytes = EncodeRecord(record);
        TrainingRecord back;
        // DecodeRecord returns an empty text on success and a fault text otherwise.
        EXPECT_EQ(DecodeRecord(bytes.data(), back), "") << Fens[c.fen];
        EXPECT_EQ(back, record) << Fens[c.fen];
    }
}

// A record is 32 bytes, with squares numbered a1 = 0 up to h8 = 63, so e1 = 4, d5 = 35, e5 = 36
// and e8 = 60.
TEST(TrainingData, RecordLayoutIsTheDocumentedOne) {
    // White king e1, Black king e8, a White pawn e5 and a Black one d5 that
    // has just double-stepped: en passant on d6.
    TrainingRecord record;
    record.position.squares[4] = ManCode(White, King);
    record.position.squares[60] = ManCode(Black, King);
    record.position.squares[36] = ManCode(White, Pawn);
    record.position.squares[35] = ManCode(Black, Pawn);
    record.position.sideToMove = White;
    record.position.castling = BlackQueenSide;
    record.position.enPassant = 43;
    record.position.halfmoveClock = 0;
    record.score = -300;
    record.result = -1;
    record.ply = 0x0102;
    const RecordBytes b = EncodeRecord(record);
    const std::uint64_t occupied = (1ull << 4) | (1ull << 35) | (1ull << 36) | (1ull << 60);
    // Bytes 0 to 7 hold the occupied set least significant byte first, so byte 0 covers squares 0
    // to 7.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], (occupied >> (8 * i)) & 0xFF) << i;
    // e1 King (5), d5 Black pawn (6), e5 White pawn (0), e8 Black king (11).
    EXPECT_EQ(b[8], 5 | (6 << 4));
    EXPECT_EQ(b[9], 0 | (11 << 4));
    // Four men fill two bytes, and the other nibbles stay zero.
    for (int i = 10; i < 24; ++i) EXPECT_EQ(b[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(b[24], 8 << 1);
    EXPECT_EQ(b[25], 43);
    // Byte 27 is the result as a signed byte, so -1 reads 0xFF; score and ply follow, each least
    // significant byte first.
    EXPECT_EQ(b[27], 0xFF);
    EXPECT_EQ(b[28], 0xD4);  // -300 = 0xFED4
    EXPECT_EQ(b[29], 0xFE);
    EXPECT_EQ(b[30], 0x02);
    EXPECT_EQ(b[31], 0x01);
}

TEST(TrainingData, MalformedRecordsAreRefused) {
    // Kings d3 and e6 with Black to move: byte 8 holds 5 (White king) and
    // 11 (Black king), the other nibbles are unused.
    TrainingRecord record;
    record.position = FromEngine(Fens[4], false);
    const RecordBytes good = EncodeRecord(record);
    // Checks the assumed layout before bytes are patched: d3 (19) comes before e6 (44), so 5 is
    // the low nibble and 11 the high one.
    ASSERT_EQ(good[8], 0xB5);
    const struct {
        int byte;
        std::uint8_t value;
        const char* fault;
    } cases[] = {
        {8, 0xBC, "above 11"},
        {9, 0x01, "beyond the occupied"},
        {24, 0x41, "flag bits"},
        {25, 44, "en-passant"},  // e6 with Black to move
        {27, 2, "result"},
    };
    for (const auto& c : cases) {
        RecordBytes bad = good;
        bad[static_cast<std::size_t>(c.byte)] = c.value;
        TrainingRecord out;
        const std::string fault = DecodeRecord(bad.data(), out);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.byte << ": " << fault;
    }
    // Two White kings and no Black one.
    TrainingRecord kings;
    kings.position.squares[0] = ManCode(White, King);
    kings.position.squares[63] = ManCode(White, King);
    TrainingRecord out;
    // EncodeRecord writes two White kings without complaint; only DecodeRecord refuses them.
    EXPECT_NE(DecodeRecord(EncodeRecord(kings).data(), out).find("one king"), std::string::npos);
}

TEST(TrainingData, PositionKeyIgnoresOnlyTheClock) {
    // Fens[3] has an en-passant square and castling rights, so clearing either one, like changing
    // the side, gives a position that must have another key.
    const TrainingPosition base = FromEngine(Fens[3], false);
    TrainingPosition later = base;
    later.halfmoveClock = 9;
    EXPECT_EQ(PositionKey(base), PositionKey(later));
    TrainingPosition other = base;
    other.enPassant = NoSquare64;
    EXPECT_NE(PositionKey(base), PositionKey(other));
    other = base;
    other.castling = 0;
    EXPECT_NE(PositionKey(base), PositionKey(other));
    other = base;
    other.sideToMove = Black;
    EXPECT_NE(PositionKey(base), PositionKey(other));
}

// A small file of three games, the middle one without records.
std::vector<GameBlock> SampleGames() {
    // Results run -1, 0 and 1 by game number; game 0 holds three records, game 1 none and game 2
    // one, each record taking its game's result.
    std::vector<GameBlock> games(3);
    for (std::uint32_t g = 0; g < 3; ++g) {
        games[g].game = g;
        games[g].result = static_cast<std::int8_t>(static_cast<int>(g) - 1);
        games[g].ending = g == 0 ? GameEnding::Checkmate : GameEnding::AdjudicatedDraw;
    }
    for (int i = 0; i < 3; ++i) {
        TrainingRecord r;
        r.position = FromEngine(Fens[i], false);
        r.score = static_cast<std::int16_t>(10 * i - 5);
        r.result = games[0].result;
        r.ply = static_cast<std::uint16_t>(i);
        games[0].records.push_back(r);
    }
    TrainingRecord r;
    r.position = FromEngine(Fens[4], false);
    r.result = games[2].result;
    games[2].records.push_back(r);
    return games;
}

std::string WriteSample(const testing::TempDir& dir) {
    const std::string path = dir.str() + "/sample.tvd";
    TrainingFileWriter writer;
    // The settings text goes into the header, and reader.settings() gives it back.
    EXPECT_EQ(writer.Create(path, "seed=5 nodes=100"), "");
    for (const GameBlock& g : SampleGames()) EXPECT_EQ(writer.Write(g), "");
    // Closes the writer before anything reads the file.
    writer.Close();
    return path;
}

// Reads every block; the error text when the reader stopped at a fault.
std::string ReadAll(const std::string& path, std::vector<GameBlock>& games) {
    games.clear();
    TrainingFileReader reader;
    if (!reader.Open(path)) return reader.error();
    GameBlock block;
    while (reader.Next(block)) games.push_back(block);
    return reader.error();
}

TEST(TrainingData, FileReadsBackAsWritten) {
    const testing::TempDir dir;
    const std::string path = WriteSample(dir);
    TrainingFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.error();
    EXPECT_EQ(reader.settings(), "seed=5 nodes=100");
    const std::vector<GameBlock> expected = SampleGames();
    GameBlock block;
    for (const GameBlock& want : expected) {
        ASSERT_TRUE(reader.Next(block)) << reader.error();
        EXPECT_EQ(block.game, want.game);
        EXPECT_EQ(block.result, want.result);
        EXPECT_EQ(block.ending, want.ending);
        EXPECT_EQ(block.records, want.records);
    }
    EXPECT_FALSE(reader.Next(block));
    EXPECT_EQ(reader.error(), "");
}

TEST(TrainingData, EveryCutShortFileIsRefusedUnlessItEndsAfterAGame) {
    const testing::TempDir dir;
    const std::string path = WriteSample(dir);
    const std::string whole = dir.read("sample.tvd");
    // The ends of the header and of the three blocks.
    const std::size_t header = HeaderFixedSize + std::strlen("seed=5 nodes=100");
    const std::size_t ends[] = {header, header + 16 + 3 * 32, header + 16 + 3 * 32 + 16, whole.size()};
    // Tries every length from 0 up to one byte short; length 0 is no boundary, so an empty file
    // must be reported as truncated.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        dir.write("cut.tvd", whole.substr(0, length));
        std::vector<GameBlock> games;
        const std::string error = ReadAll(dir.str() + "/cut.tvd", games);
        bool boundary = false;
        std::size_t complete = 0;
        // complete counts the blocks that end within the length, with the header (k = 0) left out;
        // a file that ends right after its header reads zero games and no error.
        for (std::size_t k = 0; k < 4; ++k) {
            if (ends[k] == length) boundary = true;
            if (ends[k] <= length && k > 0) complete = k;
        }
        if (boundary) {
            EXPECT_EQ(error, "") << length;
        } else {
            EXPECT_NE(error.find("truncated"), std::string::npos) << length << ": " << error;
        }
        EXPECT_EQ(games.size(), complete) << length;
    }
}

TEST(TrainingData, ForeignAndDamagedFilesAreRefused) {
    const testing::TempDir dir;
    WriteSample(dir);
    const std::string whole = dir.read("sample.tvd");
    std::string otherVersion = whole;
    otherVersion[8] = 2;
    std::string otherSize = whole;
    otherSize[10] = 40;
    std::string flipped = whole;
    // Games are numbered from 0, so a bit flipped ten bytes before the end, inside the only record
    // of the third game, is reported as game 2.
    flipped[whole.size() - 10] ^= 1;  // inside the last game's record
    const struct {
        std::string content;
        const char* message;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n and more bytes than a header", "not a Tarvolen training-data file"},
        {"TVLN,DATA 1 32 a text file\n", "not a Tarvolen training-data file"},
        {"PK", "not a Tarvolen training-data file"},
        {otherVersion, "format version 2"},
        {otherSize, "records of 40 bytes"},
        {flipped, "wrong checksum of game 2"},
    };
    // Every case overwrites the same file, so no case sees another's content.
    for (const auto& c : cases) {
        dir.write("foreign.tvd", c.content);
        std::vector<GameBlock> games;
        const std::string error = ReadAll(dir.str() + "/foreign.tvd", games);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.message << " / " << error;
    }
}

}  // namespace
}  // namespace tarvolen::datagen
