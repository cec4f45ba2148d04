// The network file (.tvnn), little-endian:
//
//   offset 0   8  magic "TVLNNET1"
//          8   4  u32 format version = 1
//         12   4  u32 inputs = 768
//         16   4  u32 hidden = 256
//         20   4  u32 Scale = 400
//         24   4  u32 QA = 255
//         28   4  u32 QB = 64
//         32   4  u32 length D of the description (UTF-8, at most 4096 bytes)
//         36   D  description
//              768 x 256 int16  transformer weights, input-major
//              256 int16        transformer biases
//              512 int16        output weights (side to move's 256 first)
//              1 int32          output bias
//              8 u64            FNV-1a 64-bit hash of every byte before it
//
// A file with another magic, version, sizes or constants, a description
// over 4096 bytes, a length other than the one these give, or a wrong hash
// is refused, with the reason.  The engine carries one network inside the
// program (data/network.tvnn, built in by CMake).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "eval/network/Network.h"

namespace tarvolen::nnue {

inline constexpr char FileMagic[8] = {'T', 'V', 'L', 'N', 'N', 'E', 'T', '1'};
inline constexpr std::uint32_t FormatVersion = 1;
inline constexpr std::size_t MaxDescriptionBytes = 4096;
inline constexpr std::size_t HeaderBytes = 36;
inline constexpr std::size_t ParameterBytes =
    2 * (static_cast<std::size_t>(Inputs) * Hidden + Hidden + 2 * Hidden) + 4;
inline constexpr std::size_t HashBytes = 8;
// The whole file's length for a description of 'description' bytes.
constexpr std::size_t FileBytes(std::size_t description) {
    return HeaderBytes + description + ParameterBytes + HashBytes;
}

// FNV-1a, 64 bits.
std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes);

// Whether a file was taken, and why not.
struct ReadResult {
    bool ok = false;
    std::string reason;  // empty when taken
};

// Reads a network from the bytes of a file into 'network' (its kernel
// kept); on refusal 'network' is left as it was.
ReadResult ReadNetwork(std::span<const std::uint8_t> bytes, Network& network);
// The same from a file; a file that cannot be read is refused too.
ReadResult ReadNetworkFile(const std::string& path, Network& network);

// The bytes of the file for 'network' (its description cut to 4096 bytes).
std::vector<std::uint8_t> WriteNetwork(const Network& network);
// Writes them; false (with the reason) when the file cannot be written.
bool WriteNetworkFile(const Network& network, const std::string& path, std::string& reason);

// The network built into the program (data/network.tvnn at build time).
std::span<const std::uint8_t> BuiltInNetworkBytes();
// That network, read; a built-in file the reader refuses (which the tests
// rule out) leaves a network of zeros, with the reason in its description.
Network BuiltInNetwork();

}  // namespace tarvolen::nnue
