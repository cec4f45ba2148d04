// Short texts, number fields and line reading.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/Console.h"
#include "runtime/Text.h"

namespace tarvolen {
namespace {

// MoveText keeps 10 characters and ShortText up to 255. at() counts from 1, so position 0 and any
// position past the end give NoChar. appendBlanks stops at the capacity.
TEST(Text, CutsAtItsCapacityAndReadsNoCharacterPastTheEnd) {
    MoveText move("e7e8q extra text");
    EXPECT_EQ(move.size(), 10u);
    EXPECT_EQ(move.view(), "e7e8q extr");
    ShortText text("ab");
    EXPECT_EQ(text.at(1), 'a');
    EXPECT_EQ(text.at(3), NoChar);
    EXPECT_EQ(text.at(0), NoChar);
    EXPECT_EQ(text.at(100000), NoChar);
    text.appendBlanks(300);
    EXPECT_EQ(text.size(), 255u);
}

TEST(Text, Decimal) {
    EXPECT_EQ(ToDecimal(0).view(), "0");
    EXPECT_EQ(ToDecimal(-5).view(), "-5");
    EXPECT_EQ(ToDecimal(2120000000).view(), "2120000000");
    // INT64_MIN is written out in full; its magnitude does not fit a positive int64.
    EXPECT_EQ(ToDecimal(INT64_MIN).view(), "-9223372036854775808");
}

// pos counts from 1 and max limits the digits read: "123456789" with max 7 gives 1234567. A blank
// or the end of the text stops the run at once with count 0. Other non-digits inside the run count
// as a 0 digit: "1a3" gives 103 and "0:3" gives 3.
TEST(Text, NumberFieldsReadTheirRunOneDigitAtATime) {
    struct Case {
        const char* text;
        std::size_t pos, max;
        std::int64_t value;
        std::size_t count;
    };
    const Case cases[] = {
        {"time 12345", 6, 7, 12345, 5},   {"time 123456789", 6, 7, 1234567, 7},
        {"level 0:30", 7, 3, 3, 3},        {"x 1a3 ", 3, 3, 103, 3},
        {"x  5", 3, 3, 0, 0},              {"x", 3, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // count starts at 99 so that the cases expecting 0 show it is always written.
        std::size_t count = 99;
        EXPECT_EQ(ReadNumberField(ShortText(c.text), c.pos, c.max, count), c.value) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

// Each "\r\n" ends a line, and so does the lone "\r" at the end of the file. A 300-character line
// is cut to 255 and its remaining characters are dropped, since the next read gives "last".
TEST(LineReading, LineEndsLongLinesAndCarriageReturns) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    const std::string content = "one\r\ntwo\n\r\n" + std::string(300, 'z') + "\r\nlast\r";
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    ShortText line;
    ASSERT_EQ(ReadStreamLine(f, line), ReadStatus::Line);
    EXPECT_EQ(line, "one");
    ASSERT_EQ(ReadStreamLine(f, line), ReadStatus::Line);
    EXPECT_EQ(line, "two");
    ASSERT_EQ(ReadStreamLine(f, line), ReadStatus::Line);
    EXPECT_EQ(line, "");
    ASSERT_EQ(ReadStreamLine(f, line), ReadStatus::Line);
    EXPECT_EQ(line, std::string(255, 'z'));
    ASSERT_EQ(ReadStreamLine(f, line), ReadStatus::Line);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(ReadStreamLine(f, line), ReadStatus::EndOfInput);
    std::fclose(f);
}

// Blanks and tabs both separate words; runs of them collapse, and leading or trailing ones give no
// empty words.
TEST(Text, SplitWordsAtBlanksAndTabs) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"go", {"go"}},
        {"  position startpos  moves e2e4\te7e5 ", {"position", "startpos", "moves", "e2e4", "e7e5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        for (std::string_view w : SplitWords(c.text)) words.emplace_back(w);
        EXPECT_EQ(words, c.words) << c.text;
    }
}

}  // namespace
}  // namespace tarvolen
