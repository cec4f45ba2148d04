// The book builder: checking and encoding game lines, ordering the entries,
// laying out the file for the engine's reader, the shipped book, and the tool.
//
// Book characters used below: see BookTest.cpp (a8 '!', e2 'U', e4 'E', ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "frontend/Book.h"
#include "frontend/BookWalk.h"
#include "frontend/BookBuilder.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// Reads the whole file as bytes; a path that cannot be opened gives an empty string, which is why
// the built-book test asserts the text is not empty before comparing it.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Coordinate moves of an encoded line ("UE-=" gives "e2e4 e7e5").
std::string Decode(const std::string& encoded) {
    std::string text;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // Each book character minus 33 is 8 × row + file with row 0 on rank 8, so 'U' gives 52:
        // file 52 % 8 = 4 ('e') and rank '8' − 52 / 8 = '2', hence e2.
        const int v = encoded[i] - 33;
        // Two characters make one move, so a blank goes before every even index after the first.
        if (i > 0 && i % 2 == 0) text += ' ';
        text += static_cast<char>('a' + v % 8);
        text += static_cast<char>('8' - v / 8);
    }
    return text;
}

std::vector<std::string> Examined(const std::string& book) { return ExaminedEntries(book); }

TEST(BookBuilder, EncodesLegalLines) {
    struct Case {
        const char* line;
        const char* encoded;
    };
    // Extra blanks and tabs are ignored, an empty line encodes to an empty string, and the
    // promotion letter 'q' is dropped, so b7a8q and b7a8 encode alike.
    const Case cases[] = {
        {"e2e4 e7e5 g1f3", "UE-=_N"},
        {"  e2e4\te7e5   g1f3 ", "UE-=_N"},
        {"", ""},
        // En passant, castling and a promotion (to a queen, the only kind kept).
        {"e2e4 a7a6 e4e5 d7d5 e5d6", "UE)1E=,<=4"},
        {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1", "UE-=_N\"3^C&;]_"},
        {"a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8q", "QA*:A:)1:1#*1*\"3*!"},
        {"a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8", "QA*:A:)1:1#*1*\"3*!"},
    };
    for (const Case& c : cases) {
        std::string encoded, problem;
        // A line that passes must also leave the problem text empty.
        EXPECT_TRUE(EncodeOpeningLine(c.line, encoded, problem)) << c.line << ": " << problem;
        EXPECT_EQ(encoded, c.encoded) << c.line;
        EXPECT_EQ(problem, "") << c.line;
    }
}

TEST(BookBuilder, RefusesBadLinesWithTheReason) {
    std::string tooLong;
    const char* knights[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    // Forty-one knight moves out and back are all legal, so the only rule these break is the
    // length limit of 40 half-moves.
    for (int i = 0; i < 41; ++i) tooLong += std::string(knights[i % 4]) + " ";
    struct Case {
        std::string line;
        std::string problem;
    };
    const std::vector<Case> cases{
        {"e2e5", "half-move 1 'e2e5' is not legal"},
        {"e2e4 e7e5 e1g1", "half-move 3 'e1g1' is not legal"},
        // Generated, but leaves the king attacked (the bishop pins d7).
        {"e2e4 e7e5 f1b5 d7d6", "half-move 4 'd7d6' is not legal"},
        {"e2e4 E7E5", "half-move 2 'E7E5' is not a coordinate move"},
        {"1. e2e4", "half-move 1 '1.' is not a coordinate move"},
        {"e2e4x", "half-move 1 'e2e4x' has a letter after its squares"},
        {"a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 b8c6 b7a8n", "half-move 9 'b7a8n': the book promotes to a queen only"},
        {tooLong, "more than 40 half-moves"},
    };
    for (const Case& c : cases) {
        std::string encoded, problem;
        // A refused line must report exactly the expected reason, numbered by half-move from 1.
        EXPECT_FALSE(EncodeOpeningLine(c.line, encoded, problem)) << c.line;
        EXPECT_EQ(problem, c.problem) << c.line;
    }
}

TEST(BookBuilder, ReadsAListWithCommentsAndLeavesOutBadLinesWhole) {
    const std::string list =
        "# Open games\n"
        "\n"
        "e2e4 e7e5   # the open game\r\n"
        "e2e4 e7e5 e2e5 g1f3\n"
        "d2d4 d7d5\n"
        "   \n"
        " e2e4 e7e5 g1f3 #\n"
        "c2c4";  // no line end
    // Text after '#' is dropped, blank and whitespace-only lines are skipped, "\r\n" is accepted,
    // and the last line is read without its line end; line numbers count every source line,
    // comments and blanks included.
    const OpeningList read = ReadOpeningList(list);
    EXPECT_EQ(read.lines, (std::vector<std::string>{"UE-=", "TD,<", "UE-=_N", "SC"}));
    // The bad fourth line is left out whole, not cut back to its legal start "UE-=".
    EXPECT_EQ(read.problems, std::vector<std::string>{"line 4: half-move 3 'e2e5' is not legal"});
}

TEST(BookBuilder, EntriesSortedOnceEachWithoutBeginnings) {
    const std::vector<std::string> lines{"UE-=_N", "TD,<", "UE-=", "UE-=_N", "SC", "UE+;", ""};
    // Duplicates collapse to one, "UE-=" goes because it begins "UE-=_N", the empty line goes, and
    // the rest sort by character order ('+' before '-', 'S' before 'T').
    EXPECT_EQ(BookEntries(lines), (std::vector<std::string>{"SC", "TD,<", "UE+;", "UE-=_N"}));
}

TEST(BookBuilder, FileLayoutLetsTheReaderExamineEveryEntry) {
    struct Case {
        std::vector<std::string> entries;
        std::string text;
    };
    const std::vector<Case> cases{
        {{}, ""},
        {{"UE-="}, "UE-=e UE-=e UE-=e \n"},
        // Two single moves of the most common first move (the first of a tie)
        // make the examined entries fill a line.
        {{"TD,<", "UE-="}, "TDe TDe TD,<e \nUE-=e UE-=e UE-=e \n"},
        {{"TD,<", "UE+;", "UE-="}, "TD,<e UEe UE+;e \nUE-=e UE-=e UE-=e \n"},
        {{"SC", "TD,<", "UE+;", "UE-="}, "SCe TD,<e UE+;e \nUE-=e UE-=e UE-=e \n"},
    };
    for (const Case& c : cases) {
        // Three entries go on each line, each followed by "e ", and the last line is padded (here
        // with copies or single first moves) because the reader takes only the first entry of the
        // last line.
        const std::string text = BookText(c.entries);
        EXPECT_EQ(text, c.text);
        // The reader sees every entry once, plus the single moves.
        const std::vector<std::string> examined = Examined(text);
        // The builder's own view of what the reader will examine must match the walk over the text
        // it wrote.
        EXPECT_EQ(examined, ExaminedBookEntries(c.entries));
        std::multiset<std::string> real(examined.begin(), examined.end());
        // Padding entries may appear more than once, but each real entry must be examined exactly
        // once.
        for (const std::string& entry : c.entries) EXPECT_EQ(real.count(entry), 1u) << entry;
    }
}

TEST(BookBuilder, LongerBooksLoseNothingAtTheEnd) {
    std::vector<std::string> lines;
    const std::vector<std::string> replies{"-=", "-5", "+;", "+3", ",4", ",<", "'6", "/7"};
    // Grows the book by one reply to 1.e4 at a time, from one entry to eight, so every way of
    // filling the last line is laid out and walked.
    for (std::size_t count = 1; count <= replies.size(); ++count) {
        lines.push_back("UE" + replies[count - 1]);
        const std::vector<std::string> entries = BookEntries(lines);
        const std::vector<std::string> examined = Examined(BookText(entries));
        // Whole lines of three plus the first entry of the last line always leave a count of 3k +
        // 1.
        EXPECT_EQ(examined.size() % 3, 1u);
        for (const std::string& entry : entries)
            EXPECT_EQ(std::count(examined.begin(), examined.end(), entry), 1) << entry;
    }
}

// --- the shipped book -------------------------------------------------------

std::string ShippedList() { return ReadFile(std::string(TARVOLEN_SOURCE_DIR) + "/data/book-lines.txt"); }

TEST(ShippedBook, EveryLinePassesTheBuilder) {
    const OpeningList list = ReadOpeningList(ShippedList());
    EXPECT_EQ(list.problems, std::vector<std::string>{});
    EXPECT_GE(list.lines.size(), 250u);
    for (const std::string& line : list.lines) {
        // Each shipped line holds 6 to 16 moves, two characters per move.
        EXPECT_GE(line.size(), 2u * 6) << Decode(line);
        EXPECT_LE(line.size(), 2u * 16) << Decode(line);
    }
}

#ifdef TARVOLEN_BOOK_FILE
TEST(ShippedBook, BuiltBookIsTheRebuildOfTheList) {
    const std::string built = ReadFile(TARVOLEN_BOOK_FILE);
    ASSERT_FALSE(built.empty());
    // The built file must match byte for byte a fresh build from the shipped list.
    EXPECT_EQ(built, BookText(BookEntries(ReadOpeningList(ShippedList()).lines)));
}

TEST(ShippedBook, EveryExaminedEntryIsALegalGameFromTheStart) {
    const std::string built = ReadFile(TARVOLEN_BOOK_FILE);
    const std::vector<std::string> examined = Examined(built);
    const std::vector<std::string> entries = BookEntries(ReadOpeningList(ShippedList()).lines);
    EXPECT_EQ(examined, ExaminedBookEntries(entries));
    EXPECT_LE(examined.size(), static_cast<std::size_t>(MaxBookEntries));
    for (const std::string& entry : examined) {
        std::string encoded, problem;
        // Decoding and encoding again must give the same entry, which also proves each examined
        // entry is legal from the starting position.
        EXPECT_TRUE(EncodeOpeningLine(Decode(entry), encoded, problem)) << Decode(entry) << ": " << problem;
        EXPECT_EQ(encoded, entry);
    }
    // Three entries on every line, and every line within the reader's 255 characters.
    std::istringstream lines(built);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 255u);
        // Encoded squares run from '!' to '`', so 'e' only ever ends an entry and counting it
        // counts the entries on the line.
        EXPECT_EQ(std::count(line.begin(), line.end(), 'e'), 3) << line;
    }
}
#endif

TEST(ShippedBook, CoversTheMainAnswers) {
    const std::vector<std::string> entries = BookEntries(ReadOpeningList(ShippedList()).lines);
    std::set<std::string> games;
    for (const std::string& entry : entries)
        for (std::size_t n = 2; n <= entry.size(); n += 2) games.insert(Decode(entry.substr(0, n)));
    const char* wanted[] = {
        // White's first moves
        "e2e4", "d2d4", "c2c4", "g1f3",
        // 1.e4
        "e2e4 e7e5 g1f3 b8c6 f1b5", "e2e4 e7e5 g1f3 b8c6 f1c4", "e2e4 e7e5 g1f3 b8c6 d2d4",
        "e2e4 e7e5 g1f3 g8f6", "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
        "e2e4 c7c5 g1f3 b8c6", "e2e4 c7c5 g1f3 e7e6", "e2e4 e7e6 d2d4 d7d5", "e2e4 c7c6 d2d4 d7d5",
        "e2e4 d7d6 d2d4 g8f6", "e2e4 g7g6", "e2e4 d7d5 e4d5", "e2e4 g8f6 e4e5",
        // 1.d4
        "d2d4 d7d5 c2c4 e7e6", "d2d4 d7d5 c2c4 d5c4", "d2d4 d7d5 c2c4 c7c6", "d2d4 g8f6 c2c4 e7e6 b1c3 f8b4",
        "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6", "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7", "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5",
        "d2d4 g8f6 c2c4 c7c5 d4d5", "d2d4 f7f5", "d2d4 d7d5 c1f4", "d2d4 g8f6 c1f4",
        // 1.c4 and 1.Nf3
        "c2c4 e7e5", "c2c4 g8f6", "c2c4 c7c5", "g1f3 d7d5", "g1f3 g8f6",
    };
    for (const char* game : wanted) EXPECT_EQ(games.count(game), 1u) << game;
}

// --- the tool -----------------------------------------------------------------

#ifdef TARVOLEN_BOOKBUILDER
int RunBuilder(const std::string& arguments, const std::string& errorFile) {
    // The tool path and every argument are wrapped in single quotes; standard output is thrown
    // away and standard error goes to errorFile.
    const std::string command = "'" TARVOLEN_BOOKBUILDER "' " + arguments + " >/dev/null 2>'" + errorFile + "'";
    const int status = std::system(command.c_str());
    // A run that did not exit normally, such as one ended by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(BookBuilderTool, WritesTheBookAndReportsBadLines) {
    TempDir dir;
    const std::string folder = dir.str() + "/";
    dir.write("lines.txt", "e2e4 e7e5 g1f3\ne2e4 e7e5 e2e5\nd2d4 d7d5\n");
    EXPECT_EQ(RunBuilder("'" + folder + "lines.txt' '" + folder + "Tarvolen.bk'", folder + "errors"), 0);
    // Only the good lines are written, laid out as BookText lays them out, and the bad one is
    // reported on standard error.
    EXPECT_EQ(dir.read("Tarvolen.bk"), "TDe TDe TD,<e \nUE-=_Ne UE-=_Ne UE-=_Ne \n");
    EXPECT_NE(dir.read("errors").find("line 2: half-move 3 'e2e5' is not legal"), std::string::npos);
    EXPECT_FALSE(dir.exists("Tarvolen.bk.tmp"));
}

TEST(BookBuilderTool, FailsOnFilesItCannotReadOrWrite) {
    TempDir dir;
    const std::string folder = dir.str() + "/";
    dir.write("lines.txt", "e2e4 e7e5\n");
    // An input that cannot be read exits with 1 and creates no book.
    EXPECT_EQ(RunBuilder("'" + folder + "missing.txt' '" + folder + "Tarvolen.bk'", folder + "errors"), 1);
    EXPECT_FALSE(dir.exists("Tarvolen.bk"));
    EXPECT_EQ(RunBuilder("'" + folder + "lines.txt' '" + folder + "no/such/folder/Tarvolen.bk'", folder + "errors"), 1);
    // With the output argument missing the tool exits with 2, apart from the read and write
    // failures.
    EXPECT_EQ(RunBuilder("'" + folder + "lines.txt'", folder + "errors"), 2);
}
#endif

}  // namespace
}  // namespace tarvolen::testing
