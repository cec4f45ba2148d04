/*
 * Decimal text of integers in a fixed buffer with no heap, and blank- or tab-separated words
 * returned as views into the caller's text, valid only while that text lives.
 */
#include "runtime/Text.h"

namespace tarvolen {

// Digits come out lowest first and are then reversed: -45 gives "54", then "-" and "45"; 24
// characters hold the 19 digits and sign of any int64.
DecimalBuffer ToDecimal(std::int64_t value) {
    DecimalBuffer out;
    std::array<char, 24> reversed{};
    std::size_t n = 0;
    // Work with the magnitude as unsigned so that the most negative value is safe.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out.chars[out.length++] = '-';
    while (n > 0) out.chars[out.length++] = reversed[--n];
    return out;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Skips the empty run left after trailing blanks, so blank or empty text gives no words.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace tarvolen
