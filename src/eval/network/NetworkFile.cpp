/*
 * Turns a Network into the little-endian .tvnn bytes and back. ReadNetwork checks, in order, the
 * magic, the header length, the fixed header numbers, the description limit, the exact file length
 * and the trailing FNV-1a hash. Only then does it decode the weights into a fresh Network, which
 * replaces the caller's by move. ReadNetworkFile gathers a file's bytes in 64 KiB chunks and hands
 * them to ReadNetwork. WriteNetwork emits the same layout from the same HeaderNumbers table and
 * appends the hash of all bytes before it, so writer and reader share one table of header values.
 */
#include "eval/network/NetworkFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tarvolen::nnue {

std::uint64_t Fnv1a64(std::span<const std::uint8_t> bytes) {
    // The standard 64-bit FNV offset basis and prime: each byte is XORed in, then the hash is
    // multiplied, wrapping mod 2^64.
    std::uint64_t hash = 14695981039346656037ULL;
    for (const std::uint8_t b : bytes) {
        hash ^= b;
        hash *= 1099511628211ULL;
    }
    return hash;
}

namespace {

std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    // Assembles the bytes little-endian whatever the host's byte order; bytes 01 00 00 00 give 1.
    // The caller must ensure at + 3 is in range.
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint64_t U64At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint64_t>(U32At(bytes, at)) | static_cast<std::uint64_t>(U32At(bytes, at + 4)) << 32;
}
std::int16_t I16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The two bytes form 0..65535, and the cast through uint16 reinterprets that as signed: FF FF
    // gives -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
void PutI16(std::vector<std::uint8_t>& out, std::int16_t v) {
    // Low byte first, the order I16At reads.
    const auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}

std::string Hex(std::uint64_t v) {
    // Sixteen zero-padded hex digits and the terminator fit in 19 chars.
    char text[19];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

ReadResult Refused(std::string reason) { return ReadResult{false, std::move(reason)}; }

// The header's numbers that must be these.
struct Expected {
    std::size_t at;
    const char* name;
    std::uint32_t value;
};
// The offsets run 8, 12, ... 28 in steps of 4 directly after the magic, and WriteNetwork emits the
// values in array order, so the entries must stay sorted and contiguous.
constexpr Expected HeaderNumbers[] = {
    {8, "format version", FormatVersion},
    {12, "inputs", static_cast<std::uint32_t>(Inputs)},
    {16, "hidden size", static_cast<std::uint32_t>(Hidden)},
    {20, "scale", static_cast<std::uint32_t>(Scale)},
    {24, "QA", static_cast<std::uint32_t>(QA)},
    {28, "QB", static_cast<std::uint32_t>(QB)},
};

}  // namespace

ReadResult ReadNetwork(std::span<const std::uint8_t> bytes, Network& network) {
    const std::size_t size = bytes.size();
    // The magic as far as the bytes go: a short file that starts right is
    // truncated, anything else is not a network file.
    const std::size_t magicBytes = std::min(size, sizeof FileMagic);
    // An empty input skips the compare and is reported as truncated below; five bytes matching the
    // magic's first five are truncated, not foreign.
    if (magicBytes > 0 && std::memcmp(bytes.data(), FileMagic, magicBytes) != 0)
        return Refused("not a network file (wrong magic: a .tvnn file starts with TVLNNET1)");
    if (size < HeaderBytes)
        return Refused("truncated: " + std::to_string(size) + " bytes, not even the header's " +
                       std::to_string(HeaderBytes));
    // Safe to read: at least HeaderBytes (36) bytes were checked above.
    for (const Expected& e : HeaderNumbers) {
        const std::uint32_t v = U32At(bytes, e.at);
        if (v != e.value)
            return Refused(std::string("wrong ") + e.name + ": " + std::to_string(v) + " (this engine reads " +
                           std::to_string(e.value) + ")");
    }
    const std::uint32_t description = U32At(bytes, 32);
    if (description > MaxDescriptionBytes)
        return Refused("description of " + std::to_string(description) + " bytes (at most " +
                       std::to_string(MaxDescriptionBytes) + ")");
    // ParameterBytes is 2 x (196608 + 256 + 512) + 4 = 394756, so a description of 0 bytes needs
    // exactly 36 + 394756 + 8 = 394800 bytes.
    const std::size_t expected = FileBytes(description);
    if (size < expected)
        return Refused("truncated: " + std::to_string(size) + " bytes, the header asks for " +
                       std::to_string(expected));
    if (size > expected)
        return Refused("wrong length: " + std::to_string(size) + " bytes, the header asks for " +
                       std::to_string(expected));
    // The stored hash is the last 8 bytes, and it covers every byte before them.
    const std::uint64_t stored = U64At(bytes, size - HashBytes);
    const std::uint64_t computed = Fnv1a64(bytes.first(size - HashBytes));
    if (stored != computed)
        return Refused("hash mismatch (file says " + Hex(stored) + ", its bytes give " + Hex(computed) +
                       "): the file is corrupted");

    // Read into a copy first: a refused file changes nothing.
    Network read;
    // A fresh Network takes BestKernel, so the caller's kernel is copied across to survive the
    // replacement.
    read.setKernel(network.kernel());
    // The description is copied raw, D bytes from offset 36, with no terminator needed.
    read.setDescription(std::string(reinterpret_cast<const char*>(bytes.data()) + HeaderBytes, description));
    Weights& w = read.weights();
    std::size_t at = HeaderBytes + description;
    // No bounds checks are needed: the exact length check above means the last field read ends
    // just before the hash.
    for (auto& x : w.input) x = I16At(bytes, at), at += 2;
    for (auto& x : w.inputBias) x = I16At(bytes, at), at += 2;
    for (auto& x : w.output) x = I16At(bytes, at), at += 2;
    w.outputBias = static_cast<std::int32_t>(U32At(bytes, at));
    network = std::move(read);
    return ReadResult{true, {}};
}

ReadResult ReadNetworkFile(const std::string& path, Network& network) {
    // The deleter closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return Refused("cannot open " + path);
    std::vector<std::uint8_t> bytes;
    // Read no more than the largest valid file and one byte beyond it.
    constexpr std::size_t Limit = FileBytes(MaxDescriptionBytes) + 1;
    std::uint8_t buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.insert(bytes.end(), buffer, buffer + n);
        // A short read means end of file or an error, which ferror tells apart below.
        if (n < sizeof buffer) break;
        // Stops once the bytes reach the largest valid length plus one, so an oversized file costs
        // at most one extra buffer of memory.
        if (bytes.size() >= Limit) return Refused("wrong length: more than " + std::to_string(Limit - 1) + " bytes");
    }
    if (std::ferror(file.get()) != 0) return Refused("cannot read " + path);
    return ReadNetwork(bytes, network);
}

std::vector<std::uint8_t> WriteNetwork(const Network& network) {
    std::string description = network.description();
    // Cut so that the reader's description limit accepts the result.
    if (description.size() > MaxDescriptionBytes) description.resize(MaxDescriptionBytes);
    std::vector<std::uint8_t> out;
    // Reserves the exact final size, hash included.
    out.reserve(FileBytes(description.size()));
    out.insert(out.end(), FileMagic, FileMagic + sizeof FileMagic);
    for (const Expected& e : HeaderNumbers) PutU32(out, e.value);
    PutU32(out, static_cast<std::uint32_t>(description.size()));
    out.insert(out.end(), description.begin(), description.end());
    const Weights& w = network.weights();
    for (const auto x : w.input) PutI16(out, x);
    for (const auto x : w.inputBias) PutI16(out, x);
    for (const auto x : w.output) PutI16(out, x);
    PutU32(out, static_cast<std::uint32_t>(w.outputBias));
    // Hashes everything written so far, then appends it low word first, matching U64At.
    const std::uint64_t hash = Fnv1a64(out);
    PutU32(out, static_cast<std::uint32_t>(hash));
    PutU32(out, static_cast<std::uint32_t>(hash >> 32));
    return out;
}

bool WriteNetworkFile(const Network& network, const std::string& path, std::string& reason) {
    const std::vector<std::uint8_t> bytes = WriteNetwork(network);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        reason = "cannot create " + path;
        return false;
    }
    // The flush is checked so that a write failure held in the stdio buffer is still reported.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0) {
        reason = "cannot write " + path;
        return false;
    }
    return true;
}

Network BuiltInNetwork() {
    Network network;
    const ReadResult result = ReadNetwork(BuiltInNetworkBytes(), network);
    // On refusal the default all-zero network is returned, with the reason in its description.
    if (!result.ok) network.setDescription("none (the built-in network was refused: " + result.reason + ")");
    return network;
}

}  // namespace tarvolen::nnue
