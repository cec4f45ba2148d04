// Position keys: the hash slot, a 16-bit lock and an 8-bit check byte of the
// position on SearchBoard together with side to move, castling rights and
// en-passant column.
//
// Every square adds its piece code (Empty included) times a fixed number of
// the square.  The sums are
// formed in the normal orientation (rank 8 on row 0, file a on column 0, Black
// as codes 1..6), so a position gives the same triple whichever way the board
// is turned.
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

// Indexed by 8 x row + column of the normal orientation.
inline constexpr std::array<std::uint32_t, 64> LockKeys{
    64210, 19603, 26162, 49484, 8817,  54194, 14549, 45351,  //
    59817, 42734, 29202, 53458, 48296, 15386, 3789,  38871,  //
    12227, 64104, 40721, 52722, 10388, 24013, 43097, 15414,  //
    59676, 58075, 17672, 5836,  30161, 11853, 1924,  52417,  //
    24179, 32407, 42998, 18062, 40348, 826,   1074,  62733,  //
    26460, 57037, 136,   32075, 11554, 6388,  22389, 18414,  //
    1393,  19256, 63969, 34035, 19139, 56709, 44389, 25088,  //
    27073, 17335, 35665, 55414, 9776,  12991, 42372, 6044,
};

inline constexpr std::array<std::uint32_t, 64> IndexKeys{
    59712,  286835, 561524, 370689, 149092, 190366, 257438, 529590,  //
    365671, 161512, 40558,  564905, 328624, 2687,   491938, 353265,  //
    423789, 101803, 465616, 63392,  154344, 256115, 108243, 131317,  //
    576092, 345128, 287811, 213285, 520179, 9254,   358404, 116376,  //
    164387, 395032, 253290, 52062,  409526, 358018, 584837, 212804,  //
    485476, 307653, 132715, 62976,  183317, 344247, 516887, 80035,   //
    331855, 508156, 51842,  105543, 85030,  201939, 18263,  310698,  //
    295121, 140207, 409728, 550495, 365484, 100959, 251302, 449503,
};

inline constexpr std::uint32_t LockModulus = 65500;

struct HashKey {
    std::uint32_t key = 0;   // slot in the primary region, 0..q-1
    std::uint16_t lock = 0;  // confirms a match
    std::uint8_t check = 0;  // confirms a match; depends on the table size too
};

// The two board sums of a position (each square's code times its key, in
// the normal orientation), before side, castling and en passant are added.
// They are sums, so a move changes them by what its changed squares change.
struct KeySums {
    std::uint32_t lock = 0;
    std::uint32_t index = 0;
    bool operator==(const KeySums&) const = default;
};

// The sums of a board, from scratch.
KeySums BoardKeySums(const Board& board, std::uint8_t flipped);
// The sums of 'after', given the sums of an earlier board whose playing
// squares 'before' holds (laid out like a board): only the squares that
// differ are looked at.
KeySums UpdatedKeySums(KeySums sums, const std::uint8_t* before, const Board& after, std::uint8_t flipped);
// The key triple of a position with these board sums.
HashKey KeyFromSums(KeySums sums, std::int32_t hashEntries, std::uint8_t side, std::uint8_t castle, std::uint8_t ep,
                    std::uint8_t flipped);

// side: 1 when the top side is to move, 0 when the bottom side is.
// castle, ep: the position's CastleRights and EpFile.
// hashEntries: the main table's size N; the primary region is N - N/4.
HashKey ComputeHashKey(const Position& pos, std::int32_t hashEntries, std::uint8_t side, std::uint8_t castle,
                       std::uint8_t ep);

}  // namespace tarvolen
