// Zero-filled blocks for the engine's tables.
#include "runtime/ZeroedMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tarvolen {
namespace {

// Small blocks (from the C allocator) and blocks of several megabytes (from
// the system, on large pages where it has them) alike.
class ZeroedBlockTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ZeroedBlockTest, ComesZeroFilledAndWritableAfterEveryAllocation) {
    const std::size_t bytes = GetParam();
    ZeroedBlock block;
    EXPECT_TRUE(block.empty());
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(block.allocate(bytes)) << "round " << round;
        ASSERT_FALSE(block.empty());
        auto* data = static_cast<std::uint8_t*>(block.data());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u) << "aligned for any plain type";
        // Every byte reads zero, even after the previous block was scribbled on.
        std::size_t nonzero = 0;
        for (std::size_t i = 0; i < bytes; ++i) nonzero += data[i] != 0 ? 1 : 0;
        EXPECT_EQ(nonzero, 0u) << "round " << round;
        std::memset(data, 0xA5, bytes);
        EXPECT_EQ(data[0], 0xA5);
        EXPECT_EQ(data[bytes - 1], 0xA5);
    }
    block.release();
    EXPECT_TRUE(block.empty());
    block.release();  // releasing twice is harmless
    EXPECT_TRUE(block.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZeroedBlockTest,
                         ::testing::Values(std::size_t{1}, std::size_t{4096}, std::size_t{1000000},
                                           std::size_t{2 * 1024 * 1024}, std::size_t{7 * 1024 * 1024 + 3}));

TEST(ZeroedBlock, NothingToAllocateGivesNoBlock) {
    ZeroedBlock block;
    EXPECT_FALSE(block.allocate(0));
    EXPECT_TRUE(block.empty());
}

}  // namespace
}  // namespace tarvolen
