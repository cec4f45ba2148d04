// The strong search's transposition table, shared by all its workers.
//
// Clusters of one cache line (64 bytes) hold four entries of two 64-bit
// words: the data (move, score, static score, depth, bound, generation) and
// the position's key exclusive-or the data.  A reader takes both words and
// accepts the entry only when their exclusive-or gives its key back, so an
// entry that another thread was writing at the same moment reads as a miss,
// never as a mixture of two results.  The words are read and written as
// relaxed atomics: no data race by the language's rules, and no lock.
//
// The key picks the cluster by its high bits (independent of the table's
// size beyond that); in the cluster a result replaces the entry of the same
// position, else the least valuable one: the shallowest, counting each
// search since it was written as lost depth.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "position/Position.h"
#include "runtime/ZeroedMemory.h"

namespace tarvolen::strong {

// What a stored score says about the position's value.
enum class Bound : std::uint8_t { None = 0, Upper = 1, Lower = 2, Exact = 3 };

struct TableEntry {
    MovePair move = NoMove;   // in real coordinates (TableSquare)
    int score = 0;            // the side to move's view; mates relative to the position
    int staticEval = 0;
    int depth = 0;
    Bound bound = Bound::None;
};

// A board cell in the coordinates of the real board (the engine's own when
// the board is not turned): the table holds moves that way, so that its
// entries stay right across a turn of the board.  Its own inverse.
constexpr std::uint8_t TableSquare(std::uint8_t cell, std::uint8_t flipped) {
    return flipped == 0 || cell == 0 ? cell : static_cast<std::uint8_t>(119 - cell);
}

class TranspositionTable {
public:
    static constexpr int EntriesPerCluster = 4;
    static constexpr std::size_t ClusterBytes = 64;
    static constexpr std::size_t MinMegabytes = 1;
    // Far beyond any machine of today; what the memory allows is checked
    // when the table is allocated.
    static constexpr std::size_t MaxMegabytes = std::size_t{1} << 25;

    // The outcome of a change of size.
    enum class Resized { Done, TooLarge, NoMemory };
    // Allocates a table of this many megabytes, empty.  On failure the old
    // table stays as it was.  TooLarge: more than the machine has.
    Resized Resize(std::size_t megabytes);
    bool Allocated() const { return clusters_ != nullptr; }
    std::size_t Megabytes() const { return megabytes_; }

    // Every entry emptied, by 'threads' threads each clearing a part.
    void Clear(int threads);
    // A new search: results written from now on are the newest.
    void NewSearch() { generation_ = static_cast<std::uint8_t>((generation_ + 1) & GenerationMask); }

    bool Probe(std::uint64_t key, TableEntry& entry) const;
    void Store(std::uint64_t key, const TableEntry& entry);
    // Per mille of a sample of the entries holding a result of the present
    // search.
    int HashFull() const;

private:
    static constexpr std::uint8_t GenerationMask = 63;
    std::uint64_t* ClusterOf(std::uint64_t key) const;
    static std::uint64_t Pack(const TableEntry& e, std::uint8_t generation);
    static TableEntry Unpack(std::uint64_t data);
    static std::uint8_t GenerationOf(std::uint64_t data) { return static_cast<std::uint8_t>(data >> 58); }
    static int DepthOf(std::uint64_t data) { return static_cast<int>((data >> 48) & 255); }

    ZeroedBlock memory_;
    std::uint64_t* clusters_ = nullptr;  // 8 words a cluster
    std::uint64_t clusterCount_ = 0;
    std::size_t megabytes_ = 0;
    std::uint8_t generation_ = 0;
};

}  // namespace tarvolen::strong
