#include "runtime/Text.h"

namespace tarvolen {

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

}  // namespace tarvolen
