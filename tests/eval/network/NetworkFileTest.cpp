// The network file (.tvnn): the bytes where they belong, a network that
// round-trips through a file, the built-in network, and every kind of bad
// file refused with its reason and the network kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "eval/network/NetworkFile.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

using nnue::Network;

// Little-endian. The top byte is widened to 32 bits before the shift of 24, since a byte of 128 or
// more shifted as an int would not fit.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// Two little-endian bytes read as a signed value, so 0xFF 0xFF gives -1.
std::int16_t I16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    // at() checks bounds, so writing past the end of a shortened vector throws instead of writing
    // outside it.
    for (int k = 0; k < 4; ++k) b.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
}
// The hash of a changed file made right again, so that only the change counts.
void Rehash(std::vector<std::uint8_t>& b) {
    // The hash covers every byte but the last eight, and its low half is written first.
    const std::uint64_t h = nnue::Fnv1a64(std::span(b).first(b.size() - 8));
    PutU32(b, b.size() - 8, static_cast<std::uint32_t>(h));
    PutU32(b, b.size() - 4, static_cast<std::uint32_t>(h >> 32));
}

// All four weight arrays. The description is compared on its own where it matters.
bool SameWeights(const Network& a, const Network& b) {
    const nnue::Weights &x = a.weights(), &y = b.weights();
    return x.input == y.input && x.inputBias == y.inputBias && x.output == y.output && x.outputBias == y.outputBias;
}

TEST(NetworkFile, HoldsEachNumberAtItsPlace) {
    Network n;
    n.setDescription("test");
    nnue::Weights& w = n.weights();
    w.input[0] = 1;                          // input 0, hidden 0
    w.input[1] = -300;                       // input 0, hidden 1
    w.input[767 * 256 + 255] = -2;           // the last input's last weight
    w.inputBias[255] = 3;
    w.output[0] = 7;
    w.output[511] = -4;
    w.outputBias = -123456;
    const std::vector<std::uint8_t> b = nnue::WriteNetwork(n);
    // 36 header bytes (8 magic and seven 32-bit numbers), the 4-byte description, 768 × 256 input
    // weights, 256 biases and 512 output weights (all int16), the int32 output bias, and the
    // 8-byte hash.
    ASSERT_EQ(b.size(), 36 + 4 + 768 * 256 * 2 + 256 * 2 + 512 * 2 + 4 + 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "TVLNNET1");
    // Format version 1, 768 inputs, 256 hidden values, scale 400, QA 255, QB 64, and the
    // description's length, 4 for "test".
    const std::uint32_t header[] = {1, 768, 256, 400, 255, 64, 4};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(U32(b, 8 + 4 * k), header[k]) << "header number " << k;
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "test");
    // Weights start at 36 + 4. Each section starts where the one before ends: 768 × 256 × 2, 256 ×
    // 2 and 512 × 2 bytes later.
    const std::size_t weights = 40, biases = weights + 768 * 256 * 2, outputs = biases + 512, bias = outputs + 1024;
    EXPECT_EQ(I16(b, weights), 1);
    EXPECT_EQ(I16(b, weights + 2), -300);
    // The two bytes just before the biases are the last input's last weight, index 767 × 256 +
    // 255.
    EXPECT_EQ(I16(b, biases - 2), -2);
    EXPECT_EQ(I16(b, biases + 2 * 255), 3);
    EXPECT_EQ(I16(b, outputs), 7);
    EXPECT_EQ(I16(b, outputs + 2 * 511), -4);
    EXPECT_EQ(static_cast<std::int32_t>(U32(b, bias)), -123456);
    // FNV-1a of everything before the hash, little-endian.
    std::uint64_t h = 14695981039346656037ULL;
    // i + 8 < size stops eight bytes before the end. Each byte is xor-ed in and then multiplied by
    // the FNV prime.
    for (std::size_t i = 0; i + 8 < b.size(); ++i) h = (h ^ b[i]) * 1099511628211ULL;
    EXPECT_EQ(U32(b, b.size() - 8), static_cast<std::uint32_t>(h));
    EXPECT_EQ(U32(b, b.size() - 4), static_cast<std::uint32_t>(h >> 32));
    // Known values of the hash itself.
    EXPECT_EQ(nnue::Fnv1a64({}), 14695981039346656037ULL);
    const std::uint8_t a[] = {'a'};
    EXPECT_EQ(nnue::Fnv1a64(a), 0xaf63dc4c8601ec8cULL);
}

TEST(NetworkFile, ANetworkRoundTripsThroughAFile) {
    const Network written = nnue::MakeRandomNetwork(7, false);
    TempDir dir;
    const std::string path = (dir.path() / "random.tvnn").string();
    std::string reason;
    ASSERT_TRUE(nnue::WriteNetworkFile(written, path, reason)) << reason;
    Network read;
    const nnue::ReadResult result = nnue::ReadNetworkFile(path, read);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(result.reason.empty());
    EXPECT_TRUE(SameWeights(read, written));
    EXPECT_EQ(read.description(), written.description());
    // Reading and writing again gives the very same bytes, header and hash included.
    EXPECT_EQ(nnue::WriteNetwork(read), nnue::WriteNetwork(written));
    // The same seed makes the same network, another seed another.
    EXPECT_EQ(nnue::WriteNetwork(nnue::MakeRandomNetwork(7, false)), nnue::WriteNetwork(written));
    EXPECT_FALSE(SameWeights(nnue::MakeRandomNetwork(8, false), written));
}

TEST(NetworkFile, TheBuiltInNetworkIsValid) {
    const std::span<const std::uint8_t> bytes = nnue::BuiltInNetworkBytes();
    Network n;
    const nnue::ReadResult result = nnue::ReadNetwork(bytes, n);
    ASSERT_TRUE(result.ok) << result.reason;
    // The built-in bytes survive a read and a write unchanged.
    EXPECT_EQ(nnue::WriteNetwork(n), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_TRUE(SameWeights(nnue::BuiltInNetwork(), n));
    EXPECT_EQ(nnue::BuiltInNetwork().description(), n.description());
}

struct BadFile {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    // Only a substring is checked, so the full wording may carry more detail.
    const char* reason;  // a part of the reason given
};

TEST(NetworkFile, BadFilesAreRefusedWithTheReasonAndTheNetworkStays) {
    // Every case spoils a fresh copy of this valid file.
    const std::vector<std::uint8_t> good = nnue::WriteNetwork(nnue::MakeRandomNetwork(3, false));
    const BadFile cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "truncated: 0 bytes"},
        {"half a magic", [](auto& b) { b.resize(5); }, "truncated: 5 bytes"},
        {"half a header", [](auto& b) { b.resize(20); }, "truncated: 20 bytes"},
        {"no weights", [](auto& b) { b.resize(36 + 60); }, "truncated: 96 bytes"},
        {"one byte short", [](auto& b) { b.pop_back(); }, "truncated"},
        {"one byte more", [](auto& b) { b.push_back(0); }, "wrong length"},
        {"wrong magic", [](auto& b) { b[7] = '2'; }, "wrong magic"},
        {"foreign file", [](auto& b) { b.assign({'P', 'K', 3, 4, 0, 0, 0, 0}); }, "wrong magic"},
        {"version 2", [](auto& b) { PutU32(b, 8, 2); }, "wrong format version: 2"},
        {"inputs 769", [](auto& b) { PutU32(b, 12, 769); }, "wrong inputs: 769"},
        {"hidden 512", [](auto& b) { PutU32(b, 16, 512); }, "wrong hidden size: 512"},
        {"scale 600", [](auto& b) { PutU32(b, 20, 600); }, "wrong scale: 600"},
        {"QA 127", [](auto& b) { PutU32(b, 24, 127); }, "wrong QA: 127"},
        {"QB 32", [](auto& b) { PutU32(b, 28, 32); }, "wrong QB: 32"},
        {"description too long", [](auto& b) { PutU32(b, 32, 4097); }, "description of 4097 bytes"},
        {"description longer than the file",
         [](auto& b) {
             // The header now promises two more description bytes than the file holds. The rehash
             // keeps the hash matching, so only the length can be refused.
             PutU32(b, 32, U32(b, 32) + 2);
             Rehash(b);
         },
         "truncated"},
        {"a weight changed", [](auto& b) { b[5000] ^= 1; }, "hash mismatch"},
        {"the hash changed", [](auto& b) { b.back() ^= 0x80; }, "hash mismatch"},
    };
    for (const BadFile& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.spoil(bytes);
        // Another network with another description, so a refused read that still wrote into n
        // would show as changed weights or description.
        Network n = nnue::MakeRandomNetwork(11, true);
        const Network before = n;
        const nnue::ReadResult result = nnue::ReadNetwork(bytes, n);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << c.what << ": " << result.reason;
        EXPECT_TRUE(SameWeights(n, before)) << c.what;
        EXPECT_EQ(n.description(), before.description()) << c.what;
    }
    // The header's numbers were read as little-endian: a file that only
    // differs there in byte order is refused too.
    std::vector<std::uint8_t> bigEndian = good;
    // 256 written big-endian is the bytes 00 00 01 00, which read little-endian give 65536.
    PutU32(bigEndian, 16, 0x00010000);
    Network n;
    EXPECT_NE(nnue::ReadNetwork(bigEndian, n).reason.find("hidden size: 65536"), std::string::npos);
}

TEST(NetworkFile, AFileThatCannotBeReadIsRefused) {
    Network n;
    const nnue::ReadResult missing = nnue::ReadNetworkFile("/nonexistent/network.tvnn", n);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.reason, "cannot open /nonexistent/network.tvnn");
    TempDir dir;
    dir.write("text.tvnn", "TVLNNET1 is not enough\n");
    const nnue::ReadResult text = nnue::ReadNetworkFile((dir.path() / "text.tvnn").string(), n);
    EXPECT_FALSE(text.ok);
    // 8 bytes of magic + 14 of text + a newline = 23, fewer than the 36-byte header.
    EXPECT_EQ(text.reason, "truncated: 23 bytes, not even the header's 36");
}

}  // namespace
}  // namespace tarvolen::testing
