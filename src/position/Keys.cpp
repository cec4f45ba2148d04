#include "position/Keys.h"

#include "position/BoardScan.h"

namespace tarvolen {

namespace {

constexpr std::uint32_t EmptyBoardSum(const std::array<std::uint32_t, 64>& keys) {
    std::uint32_t sum = 0;
    for (const std::uint32_t key : keys) sum += Empty * key;
    return sum;
}
constexpr std::uint32_t EmptyBoardLockSum = EmptyBoardSum(LockKeys);
constexpr std::uint32_t EmptyBoardIndexSum = EmptyBoardSum(IndexKeys);

}  // namespace

HashKey ComputeHashKey(const Position& pos, std::int32_t hashEntries, std::uint8_t side, std::uint8_t castle,
                       std::uint8_t ep) {
    // Every square adds its code times its keys, an empty square too.  The
    // sums of the empty board are constants, so only the occupied squares
    // are visited, each adding the difference its man makes (the sums wrap
    // at 32 bits, which keeps the differences exact).
    std::uint32_t lockSum = EmptyBoardLockSum;
    std::uint32_t indexSum = EmptyBoardIndexSum;
    const Board& b = pos.SearchBoard;
    if (pos.Flipped == 0) {
        ForEachOccupiedSquare(b, [&](int row, int column) {
            const std::uint32_t change = static_cast<std::uint32_t>(b[SquareAt(row, column)]) - Empty;
            const int i = 8 * row + column;
            lockSum += change * LockKeys[i];
            indexSum += change * IndexKeys[i];
        });
    } else {
        // Read the turned board back into the normal orientation.
        ForEachOccupiedSquare(b, [&](int row, int column) {
            const std::uint32_t change = static_cast<std::uint32_t>(ColourSwap(b[SquareAt(row, column)])) - Empty;
            const int i = 63 - (8 * row + column);
            lockSum += change * LockKeys[i];
            indexSum += change * IndexKeys[i];
        });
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
