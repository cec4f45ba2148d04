// Training data for a learned evaluation: positions with the search's score
// and the result of the game they come from, in a compact binary file.  The
// generator writes it and a trainer reads it through this one header; it
// needs only the standard library, not the engine.
//
// A file is a header, then one block per game in the order of the game
// numbers.  All numbers are little-endian.
//
//   header   0  8  magic "TVLNDATA"
//            8  2  format version (1)
//           10  2  record size (32)
//           12  4  length L of the settings text
//           16  L  settings text: the generator's options that shape the data
//                  ("key=value" words), so that a run is only ever continued
//                  with the settings it began with
//   block    0  4  "GAME"
//            4  4  game number (0, 1, 2, ...)
//            8  2  number of records N
//           10  1  result from White's view: 1 White won, 0 draw, -1 Black won
//           11  1  how the game ended (GameEnding)
//           12  4  FNV-1a checksum of bytes 0..11 of the block and its records
//           16     N records of 32 bytes
//   record   0  8  occupied squares, bit (rank * 8 + file): a1 = bit 0, h8 = bit 63
//            8 16  the men on the occupied squares in rising square order, one
//                  nibble each, the low nibble first: colour * 6 + kind (kind 0
//                  pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king; colour 0
//                  White, 1 Black); unused nibbles 0
//           24  1  bit 0 side to move (1 Black); bits 1..4 castling rights
//                  White king side, White queen side, Black king side, Black
//                  queen side; bits 5..7 zero
//           25  1  en-passant square (the square the pawn passed over, only when
//                  a pawn of the side to move stands ready to take), 64 none
//           26  1  half-moves since the last capture or pawn move
//           27  1  result from White's view, as in the block
//           28  2  search score in centipawns from the side to move's view (signed)
//           30  2  ply: half-moves played in the game before this position
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolen::datagen {

// Squares 0..63 as rank * 8 + file (a1 = 0, h1 = 7, a8 = 56); NoSquare64 none.
inline constexpr std::uint8_t NoSquare64 = 64;

// A man: colour * 6 + kind.  NoMan on an empty square.
enum Kind : std::uint8_t { Pawn = 0, Knight = 1, Bishop = 2, Rook = 3, Queen = 4, King = 5 };
inline constexpr std::uint8_t White = 0, Black = 1;
inline constexpr std::uint8_t NoMan = 0xFF;
constexpr std::uint8_t ManCode(std::uint8_t colour, std::uint8_t kind) {
    return static_cast<std::uint8_t>(colour * 6 + kind);
}
constexpr std::uint8_t ColourOf(std::uint8_t man) { return man >= 6 ? Black : White; }
constexpr std::uint8_t KindOf(std::uint8_t man) { return static_cast<std::uint8_t>(man % 6); }

// Castling rights, bits of TrainingPosition::castling.
inline constexpr std::uint8_t WhiteKingSide = 1, WhiteQueenSide = 2, BlackKingSide = 4, BlackQueenSide = 8;

struct TrainingPosition {
    std::array<std::uint8_t, 64> squares = Empty();
    std::uint8_t sideToMove = White;
    std::uint8_t castling = 0;
    std::uint8_t enPassant = NoSquare64;
    std::uint8_t halfmoveClock = 0;

    bool operator==(const TrainingPosition&) const = default;
    static constexpr std::array<std::uint8_t, 64> Empty() {
        std::array<std::uint8_t, 64> s{};
        s.fill(NoMan);
        return s;
    }
};

struct TrainingRecord {
    TrainingPosition position;
    std::int16_t score = 0;   // centipawns, from the side to move's view
    std::int8_t result = 0;   // the game's result from White's view: 1, 0, -1
    std::uint16_t ply = 0;    // half-moves played in the game before the position

    bool operator==(const TrainingRecord&) const = default;
};

// How a game ended.
enum class GameEnding : std::uint8_t {
    Checkmate = 1,
    Stalemate = 2,
    FiftyMoves = 3,
    Repetition = 4,
    InsufficientMaterial = 5,
    AdjudicatedWin = 6,    // both sides' scores said one side wins
    AdjudicatedDraw = 7,   // a long stretch of scores near zero late in the game
    MaximumLength = 8,     // counted as a draw
    NoOpening = 9,         // no undecided opening was found: the block has no record
};
std::string_view EndingName(GameEnding ending);

inline constexpr std::size_t RecordSize = 32;
inline constexpr std::size_t HeaderFixedSize = 16;
inline constexpr std::size_t BlockHeaderSize = 16;
inline constexpr std::uint16_t FormatVersion = 1;
using RecordBytes = std::array<std::uint8_t, RecordSize>;

RecordBytes EncodeRecord(const TrainingRecord& record);
// Reads a record; empty when it is well formed, otherwise what is wrong.
std::string DecodeRecord(const std::uint8_t* bytes, TrainingRecord& record);

// The position in Forsyth-Edwards notation, with the given move number.
std::string ToFen(const TrainingPosition& position, int fullmoveNumber);

// A 64-bit key of the position that the half-move clock does not change:
// two records with the same key hold the same position.
std::uint64_t PositionKey(const TrainingPosition& position);

// One game's block.
struct GameBlock {
    std::uint32_t game = 0;
    std::int8_t result = 0;
    GameEnding ending = GameEnding::MaximumLength;
    std::vector<TrainingRecord> records;
};

// Appends to a training-data file: the header when the file is new, then
// whole blocks, each flushed at once, so that a killed run leaves at most
// one incomplete block at the end.
class TrainingFileWriter {
public:
    TrainingFileWriter() = default;
    ~TrainingFileWriter();
    TrainingFileWriter(const TrainingFileWriter&) = delete;
    TrainingFileWriter& operator=(const TrainingFileWriter&) = delete;

    // Creates the file with its header (an existing file is replaced).
    // Empty on success, otherwise what went wrong.
    std::string Create(const std::string& path, std::string_view settings);
    // Opens an existing file to append blocks after its first 'keepBytes'
    // bytes (the header and the complete blocks; anything after is cut off).
    std::string Append(const std::string& path, std::uint64_t keepBytes);
    std::string Write(const GameBlock& block);
    void Close();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

// Reads a training-data file block by block.  A file that is not one, of
// another version or record size, or cut short is refused with a message
// that says so.
class TrainingFileReader {
public:
    TrainingFileReader() = default;
    ~TrainingFileReader();
    TrainingFileReader(const TrainingFileReader&) = delete;
    TrainingFileReader& operator=(const TrainingFileReader&) = delete;

    // Opens the file and reads its header; false with error() set when it
    // cannot be read or is no training-data file.
    bool Open(const std::string& path);
    const std::string& settings() const { return settings_; }
    // The next block; false at the end of the file (error() empty) or at a
    // fault (error() says which: a block cut short, a wrong checksum, a bad
    // record).
    bool Next(GameBlock& block);
    const std::string& error() const { return error_; }
    // Bytes of the header and of the blocks read so far without fault.
    std::uint64_t goodBytes() const { return goodBytes_; }

private:
    bool Fail(std::string message);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string settings_;
    std::string error_;
    std::uint64_t goodBytes_ = 0;
};

}  // namespace tarvolen::datagen
