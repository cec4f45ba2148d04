/*
 * Turns training records into 32-byte records and back, and writes and reads the file of
 * checksummed game blocks that holds them. The writer's Create puts the fixed header and settings
 * text first. Its Write then adds one block per call, flushing each. The reader's Open checks that
 * header. Each Next reads a block head and its records, verifies the FNV-1a sum, and decodes every
 * record with DecodeRecord. goodBytes_ grows only past fully accepted blocks, so after a fault it
 * still ends on a block boundary, the kind of length Append's keepBytes describes.
 */
#include "TrainingData.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarvolen::datagen {

namespace {

// Open compares the first 8 bytes of a file, or as many as it has, against this.
constexpr char Magic[8] = {'T', 'V', 'L', 'N', 'D', 'A', 'T', 'A'};
constexpr char BlockMagic[4] = {'G', 'A', 'M', 'E'};

// The settings text is short; a longer length means a damaged header.
constexpr std::uint32_t MaxSettingsLength = 1 << 16;

// Put16, Put32 and Put64 write the low byte first, the little-endian order the format uses
// everywhere.
void Put16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reads back what Put16 wrote: bytes {0x34, 0x12} give 0x1234.
std::uint16_t Get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* at) {
    std::uint32_t v = 0;
    // Starting at the highest byte and shifting left leaves at[0] in the lowest eight bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}
std::uint64_t Get64(const std::uint8_t* at) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | at[i];
    return v;
}

// 32-bit FNV-1a, continued from 'hash'.
std::uint32_t Fnv32(const std::uint8_t* bytes, std::size_t size, std::uint32_t hash = 2166136261u) {
    // Each byte is XORed in, then multiplied by the FNV prime. Passing one call's result as the
    // next call's hash lets Write and Next sum two separate ranges as if they were one.
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
    return hash;
}

// The en-passant squares possible with the given side to move: rank 6 when
// White moves (a Black pawn has just passed over it), rank 3 when Black does.
bool EnPassantFits(std::uint8_t square, std::uint8_t sideToMove) {
    // NoSquare64 stands for "none" and always fits; any other value above 63 does not. For
    // example, square 44 (e6) gives 44 / 8 = 5, which fits only with White to move.
    if (square == NoSquare64) return true;
    if (square > 63) return false;
    return square / 8 == (sideToMove == White ? 5 : 2);
}

// Reads errno, so it must follow the failing call before anything else can change errno.
std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// A byte that matches no enumerator reaches the final return and gives "unknown"; Next casts
// head[11] to GameEnding without a range check.
std::string_view EndingName(GameEnding ending) {
    switch (ending) {
        case GameEnding::Checkmate: return "checkmate";
        case GameEnding::Stalemate: return "stalemate";
        case GameEnding::FiftyMoves: return "fifty moves";
        case GameEnding::Repetition: return "repetition";
        case GameEnding::InsufficientMaterial: return "insufficient material";
        case GameEnding::AdjudicatedWin: return "adjudicated win";
        case GameEnding::AdjudicatedDraw: return "adjudicated draw";
        case GameEnding::MaximumLength: return "maximum length";
        case GameEnding::NoOpening: return "no opening";
    }
    return "unknown";
}

// out starts zeroed, so nibbles can be ORed in and unused ones stay 0. Men are taken in rising
// square order, so the decoder can pair the n-th set bit of the occupancy mask with the n-th
// nibble.
RecordBytes EncodeRecord(const TrainingRecord& record) {
    RecordBytes out{};
    const TrainingPosition& p = record.position;
    std::uint64_t occupied = 0;
    int count = 0;
    for (int square = 0; square < 64; ++square) {
        const std::uint8_t man = p.squares[static_cast<std::size_t>(square)];
        if (man == NoMan) continue;
        occupied |= std::uint64_t{1} << square;
        // Even-numbered men take the low nibble, odd ones the high nibble: the third man (count 2)
        // goes in the low half of byte 9, the fourth in its high half.
        out[static_cast<std::size_t>(8 + count / 2)] |= static_cast<std::uint8_t>((man & 15) << (count % 2 == 0 ? 0 : 4));
        ++count;
    }
    Put64(out.data(), occupied);
    // The side to move goes in bit 0 and the four castling bits move up to bits 1..4, leaving bits
    // 5..7 zero as DecodeRecord requires.
    out[24] = static_cast<std::uint8_t>((p.sideToMove & 1) | ((p.castling & 15) << 1));
    out[25] = p.enPassant;
    out[26] = p.halfmoveClock;
    out[27] = static_cast<std::uint8_t>(record.result);
    // The cast keeps the two's-complement bits, and DecodeRecord casts back to int16, so a score
    // of -35 comes back as -35.
    Put16(out.data() + 28, static_cast<std::uint16_t>(record.score));
    Put16(out.data() + 30, record.ply);
    return out;
}

// Decodes into the local r and assigns to record only after every check passes, so on a fault the
// caller's record is left unchanged.
std::string DecodeRecord(const std::uint8_t* bytes, TrainingRecord& record) {
    TrainingRecord r;
    const std::uint64_t occupied = Get64(bytes);
    const int count = std::popcount(occupied);
    // More than 32 men would need nibbles beyond byte 23, which holds the flags.
    if (count > 32) return "more than 32 men";
    int index = 0;
    int kings[2] = {0, 0};
    for (int square = 0; square < 64; ++square) {
        if ((occupied >> square & 1) == 0) continue;
        const std::uint8_t byte = bytes[8 + index / 2];
        const std::uint8_t man = static_cast<std::uint8_t>(index % 2 == 0 ? byte & 15 : byte >> 4);
        if (man > 11) return "a man code above 11";
        if (KindOf(man) == King) ++kings[ColourOf(man)];
        r.position.squares[static_cast<std::size_t>(square)] = man;
        ++index;
    }
    // Nibbles after the last man must be zero, as EncodeRecord leaves them. With 20 men, nibbles
    // 20..31 (bytes 18..23) are checked.
    for (int k = count; k < 32; ++k) {
        const std::uint8_t byte = bytes[8 + k / 2];
        if ((k % 2 == 0 ? byte & 15 : byte >> 4) != 0) return "a man code beyond the occupied squares";
    }
    // Exactly one king per colour; kings[] is indexed by ColourOf.
    if (kings[0] != 1 || kings[1] != 1) return "not one king a side";
    const std::uint8_t flags = bytes[24];
    if ((flags >> 5) != 0) return "unknown flag bits";
    r.position.sideToMove = flags & 1;
    r.position.castling = static_cast<std::uint8_t>((flags >> 1) & 15);
    r.position.enPassant = bytes[25];
    if (!EnPassantFits(r.position.enPassant, r.position.sideToMove)) return "an en-passant square off its rank";
    r.position.halfmoveClock = bytes[26];
    r.result = static_cast<std::int8_t>(bytes[27]);
    if (r.result < -1 || r.result > 1) return "a result other than 1, 0 or -1";
    r.score = static_cast<std::int16_t>(Get16(bytes + 28));
    r.ply = Get16(bytes + 30);
    record = r;
    return "";
}

// Ranks go from 8 down to 1 and files from a to h. A run of empty squares is written as a digit
// before the next man or at the end of the rank, so a rank holding only a king on e1 gives "4K3".
std::string ToFen(const TrainingPosition& p, int fullmoveNumber) {
    static constexpr char Letters[] = "PNBRQKpnbrqk";
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const std::uint8_t man = p.squares[static_cast<std::size_t>(rank * 8 + file)];
            if (man == NoMan) {
                ++empty;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            fen += man < 12 ? Letters[man] : '?';
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    fen += p.sideToMove == White ? " w " : " b ";
    // Castling letters follow the KQkq order; '-' only when no right is set.
    if (p.castling == 0) fen += '-';
    if (p.castling & WhiteKingSide) fen += 'K';
    if (p.castling & WhiteQueenSide) fen += 'Q';
    if (p.castling & BlackKingSide) fen += 'k';
    if (p.castling & BlackQueenSide) fen += 'q';
    fen += ' ';
    // Any value of 64 or more, not just NoSquare64, prints as '-'.
    if (p.enPassant < 64) {
        fen += static_cast<char>('a' + p.enPassant % 8);
        fen += static_cast<char>('1' + p.enPassant / 8);
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(p.halfmoveClock) + ' ' + std::to_string(fullmoveNumber);
    return fen;
}

// The clock is zeroed and only bytes 0..25 (placement, flags, en-passant square) are hashed. Byte
// 26 is the clock, and bytes 27..31 hold result, score and ply, which are not part of the
// position.
std::uint64_t PositionKey(const TrainingPosition& position) {
    TrainingRecord record;
    record.position = position;
    record.position.halfmoveClock = 0;
    const RecordBytes bytes = EncodeRecord(record);
    // 64-bit FNV-1a over placement, flags and en-passant square, then a
    // finishing mix so that the low bits spread well in a hash set.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < 26; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    hash ^= hash >> 31;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 29;
    return hash;
}

// ---------------------------------------------------------------------------
// Writing

TrainingFileWriter::~TrainingFileWriter() { Close(); }

// file_ is reset to null, so calling Close again or from the destructor does nothing.
void TrainingFileWriter::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

// The header is flushed at once, so the file holds a complete header before any block is written.
std::string TrainingFileWriter::Create(const std::string& path, std::string_view settings) {
    Close();
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return "cannot create " + path + ": " + ErrnoText();
    std::vector<std::uint8_t> header(HeaderFixedSize + settings.size());
    std::memcpy(header.data(), Magic, 8);
    Put16(header.data() + 8, FormatVersion);
    // Records the record size so that a reader expecting another size refuses the file.
    Put16(header.data() + 10, static_cast<std::uint16_t>(RecordSize));
    Put32(header.data() + 12, static_cast<std::uint32_t>(settings.size()));
    std::memcpy(header.data() + HeaderFixedSize, settings.data(), settings.size());
    if (std::fwrite(header.data(), 1, header.size(), file_) != header.size() || std::fflush(file_) != 0)
        return "cannot write " + path + ": " + ErrnoText();
    return "";
}

// Append-mode writes always go to the end, so the file is first cut to keepBytes. If file_size
// fails, it returns its error value and sets failure; that value differs from keepBytes, so
// resize_file is tried and its failure is what gets reported.
std::string TrainingFileWriter::Append(const std::string& path, std::uint64_t keepBytes) {
    Close();
    path_ = path;
    std::error_code failure;
    if (std::filesystem::file_size(path, failure) != keepBytes) {
        std::filesystem::resize_file(path, keepBytes, failure);
        if (failure) return "cannot cut " + path + " back to its complete games: " + failure.message();
    }
    file_ = std::fopen(path.c_str(), "ab");
    if (file_ == nullptr) return "cannot open " + path + ": " + ErrnoText();
    return "";
}

std::string TrainingFileWriter::Write(const GameBlock& block) {
    if (file_ == nullptr) return "no file open";
    // The record count is stored in 16 bits.
    if (block.records.size() > 0xFFFF) return "a game of more than 65535 records";
    // A block of 3 records takes 16 + 3 * 32 = 112 bytes. The checksum field, bytes 12..15, stays
    // zero until the sum is put in.
    std::vector<std::uint8_t> bytes(BlockHeaderSize + RecordSize * block.records.size());
    std::memcpy(bytes.data(), BlockMagic, 4);
    Put32(bytes.data() + 4, block.game);
    Put16(bytes.data() + 8, static_cast<std::uint16_t>(block.records.size()));
    bytes[10] = static_cast<std::uint8_t>(block.result);
    bytes[11] = static_cast<std::uint8_t>(block.ending);
    for (std::size_t i = 0; i < block.records.size(); ++i) {
        const RecordBytes record = EncodeRecord(block.records[i]);
        std::memcpy(bytes.data() + BlockHeaderSize + i * RecordSize, record.data(), RecordSize);
    }
    // The sum covers bytes 0..11 and then the records, skipping its own field; Next chains the two
    // ranges the same way.
    std::uint32_t sum = Fnv32(bytes.data(), 12);
    sum = Fnv32(bytes.data() + BlockHeaderSize, bytes.size() - BlockHeaderSize, sum);
    Put32(bytes.data() + 12, sum);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0)
        return "cannot write " + path_ + ": " + ErrnoText();
    return "";
}

// ---------------------------------------------------------------------------
// Reading

TrainingFileReader::~TrainingFileReader() {
    if (file_ != nullptr) std::fclose(file_);
}

// Returns false so callers can return its result directly. The non-empty error_ then makes every
// later Next return false.
bool TrainingFileReader::Fail(std::string message) {
    error_ = path_ + ": " + std::move(message);
    return false;
}

// Clears the state left by any earlier file so that error(), settings() and goodBytes() describe
// only this one.
bool TrainingFileReader::Open(const std::string& path) {
    if (file_ != nullptr) std::fclose(file_);
    path_ = path;
    error_.clear();
    settings_.clear();
    goodBytes_ = 0;
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) return Fail("cannot open: " + ErrnoText());
    std::uint8_t header[HeaderFixedSize];
    const std::size_t got = std::fread(header, 1, sizeof header, file_);
    if (got == 0) return Fail("truncated: the file is empty");
    // A file shorter than the magic is a cut-off header only if what it holds
    // begins the magic.
    if (std::memcmp(header, Magic, got < 8 ? got : 8) != 0)
        return Fail("not a Tarvolen training-data file (no \"TVLNDATA\" at its start)");
    if (got < sizeof header) return Fail("truncated: the header is cut short");
    const std::uint16_t version = Get16(header + 8);
    if (version != FormatVersion)
        return Fail("format version " + std::to_string(version) + "; this program reads version " +
                    std::to_string(FormatVersion));
    const std::uint16_t recordSize = Get16(header + 10);
    if (recordSize != RecordSize)
        return Fail("records of " + std::to_string(recordSize) + " bytes; this program reads " +
                    std::to_string(RecordSize));
    const std::uint32_t length = Get32(header + 12);
    // Checked before settings_.resize, so a damaged length cannot ask for a huge allocation.
    if (length > MaxSettingsLength) return Fail("damaged header: a settings text of " + std::to_string(length) + " bytes");
    settings_.resize(length);
    if (std::fread(settings_.data(), 1, length, file_) != length) {
        settings_.clear();
        return Fail("truncated: the header's settings text is cut short");
    }
    goodBytes_ = HeaderFixedSize + length;
    return true;
}

// where is the offset of this block's first byte, because goodBytes_ has not yet moved past it.
// The checksum is checked before any record is decoded.
bool TrainingFileReader::Next(GameBlock& block) {
    if (file_ == nullptr || !error_.empty()) return false;
    std::uint8_t head[BlockHeaderSize];
    const std::size_t got = std::fread(head, 1, sizeof head, file_);
    const std::string where = " at byte " + std::to_string(goodBytes_);
    if (got == 0) return false;  // the end, after a complete block
    if (got < sizeof head) return Fail("truncated: a game block cut short" + where);
    if (std::memcmp(head, BlockMagic, 4) != 0) return Fail("damaged: no game block" + where);
    const std::uint16_t count = Get16(head + 8);
    std::vector<std::uint8_t> bytes(RecordSize * count);
    if (std::fread(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return Fail("truncated: game " + std::to_string(Get32(head + 4)) + " cut short" + where);
    std::uint32_t sum = Fnv32(head, 12);
    sum = Fnv32(bytes.data(), bytes.size(), sum);
    if (sum != Get32(head + 12)) return Fail("damaged: wrong checksum of game " + std::to_string(Get32(head + 4)) + where);
    GameBlock b;
    b.game = Get32(head + 4);
    b.result = static_cast<std::int8_t>(head[10]);
    b.ending = static_cast<GameEnding>(head[11]);
    // Checked after the checksum has matched, so a bad value here was written, not damaged on the
    // way.
    if (b.result < -1 || b.result > 1) return Fail("damaged: a game result other than 1, 0 or -1" + where);
    b.records.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string fault = DecodeRecord(bytes.data() + i * RecordSize, b.records[i]);
        if (!fault.empty())
            return Fail("damaged: record " + std::to_string(i) + " of game " + std::to_string(b.game) + ": " + fault);
    }
    // block is assigned only here, so on any fault the caller's block is left unchanged.
    block = std::move(b);
    goodBytes_ += sizeof head + bytes.size();
    return true;
}

}  // namespace tarvolen::datagen
