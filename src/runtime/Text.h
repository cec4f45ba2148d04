// Short texts of bounded length, as the engine's console and files use them.
//
// Every line the engine reads or writes is at most 255 characters; move texts
// are at most 10.  FixedText keeps its characters in place (no heap), cuts
// whatever would run past its capacity, and is addressed by 1-based character
// position the way command and configuration lines are described.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolen {

// The character returned for a position outside a text: neither a blank,
// a digit nor a letter, so that no parsing rule can match it.
inline constexpr char NoChar = '\0';

template <std::size_t Capacity>
class FixedText {
public:
    FixedText() = default;
    FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit by design

    void assign(std::string_view s) {
        length_ = 0;
        append(s);
    }
    void clear() { length_ = 0; }

    FixedText& append(std::string_view s) {
        for (char c : s) {
            if (length_ >= Capacity) break;
            chars_[length_++] = c;
        }
        return *this;
    }
    FixedText& append(char c) {
        if (length_ < Capacity) chars_[length_++] = c;
        return *this;
    }
    FixedText& appendBlanks(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) append(' ');
        return *this;
    }
    FixedText& appendNumber(std::int64_t value);

    // Keeps the first n characters.
    void cut(std::size_t n) {
        if (n < length_) length_ = n;
    }

    // Character at 1-based position; NoChar beyond the end.
    char at(std::size_t pos) const { return (pos >= 1 && pos <= length_) ? chars_[pos - 1] : NoChar; }
    void set(std::size_t pos, char c) {
        if (pos >= 1 && pos <= length_) chars_[pos - 1] = c;
    }

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    static constexpr std::size_t capacity() { return Capacity; }
    std::string_view view() const { return std::string_view(chars_.data(), length_); }
    std::string str() const { return std::string(view()); }

    bool operator==(std::string_view s) const { return view() == s; }

private:
    std::array<char, Capacity> chars_{};
    std::size_t length_ = 0;
};

using ShortText = FixedText<255>;
using MoveText = FixedText<10>;

// Decimal text of a number, without leading blanks or zeros.
struct DecimalBuffer {
    std::array<char, 24> chars{};
    std::size_t length = 0;
    std::string_view view() const { return std::string_view(chars.data(), length); }
};
DecimalBuffer ToDecimal(std::int64_t value);

template <std::size_t Capacity>
FixedText<Capacity>& FixedText<Capacity>::appendNumber(std::int64_t value) {
    return append(ToDecimal(value).view());
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A character read as a one-character decimal number: a non-digit counts as 0.
inline int DigitValue(char c) { return IsDigit(c) ? c - '0' : 0; }

// Length of the run of non-blank characters starting at 1-based position pos
// (ends at the first blank or at the end of the text).
template <std::size_t Capacity>
std::size_t RunLength(const FixedText<Capacity>& text, std::size_t pos) {
    std::size_t n = 0;
    while (pos + n <= text.size() && text.at(pos + n) != ' ') ++n;
    return n;
}

// Reads a number field at 1-based position pos: the run of non-blank characters
// decides how many characters are read, at most maxChars; each character is
// taken as one decimal digit, a non-digit counting as 0.  'count' receives the
// number of characters read.
template <std::size_t Capacity>
std::int64_t ReadNumberField(const FixedText<Capacity>& text, std::size_t pos, std::size_t maxChars,
                             std::size_t& count) {
    count = RunLength(text, pos);
    if (count > maxChars) count = maxChars;
    std::int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value * 10 + DigitValue(text.at(pos + i));
    return value;
}

// The words of a text separated by blanks or tabs, as views into it.
std::vector<std::string_view> SplitWords(std::string_view text);

}  // namespace tarvolen
