#include "position/Keys.h"

namespace tarvolen {

HashKey ComputeHashKey(const Position& pos, std::int32_t hashEntries, std::uint8_t side, std::uint8_t castle,
                       std::uint8_t ep) {
    std::uint32_t lockSum = 0;
    std::uint32_t indexSum = 0;
    const Board& b = pos.SearchBoard;
    if (pos.Flipped == 0) {
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const std::uint32_t code = b[SquareAt(row, column)];
                const int i = 8 * row + column;
                lockSum += code * LockKeys[i];
                indexSum += code * IndexKeys[i];
            }
    } else {
        // Read the turned board back into the normal orientation.
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const std::uint32_t code = ColourSwap(b[SquareAt(row, column)]);
                const int i = 63 - (8 * row + column);
                lockSum += code * LockKeys[i];
                indexSum += code * IndexKeys[i];
            }
        if (ep < 8) ep = static_cast<std::uint8_t>(7 - ep);
        castle = static_cast<std::uint8_t>((castle % 10) * 10 + castle / 10);
        side = static_cast<std::uint8_t>(1 - side);
    }
    const std::uint32_t extra = static_cast<std::uint32_t>(side) + castle + ep;
    lockSum += extra;
    indexSum += extra;

    HashKey result;
    result.lock = static_cast<std::uint16_t>(lockSum % LockModulus);
    const std::int64_t q = static_cast<std::int64_t>(hashEntries) - hashEntries / 4;
    if (q <= 0) {
        // No table to index: only the lock and its share of the check byte.
        result.check = static_cast<std::uint8_t>((lockSum / LockModulus) % 255);
        return result;
    }
    const std::uint32_t primary = static_cast<std::uint32_t>(q);
    result.check = static_cast<std::uint8_t>(((indexSum / primary) + (lockSum / LockModulus)) % 255);
    result.key = indexSum % primary;
    return result;
}

}  // namespace tarvolen
