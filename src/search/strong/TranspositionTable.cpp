/*
 * A hash table of search results that the search threads share without locks. It stores each
 * result as a pair of 64-bit words, and the pairs sit in fixed-size clusters. Resize allocates
 * zeroed memory, and Clear zeroes it on several threads. ClusterOf maps a key to its cluster, Pack
 * and Unpack turn an entry into one data word, and Probe and Store look up and replace entries
 * within that cluster. Each slot holds the key xor the data beside the data itself, so a slot
 * whose two words come from different writes fails the key test, and a depth field of zero marks
 * an empty slot.
 */
#include "search/strong/TranspositionTable.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace tarvolen::strong {

namespace {

__extension__ using Wide = unsigned __int128;

// Relaxed atomic accesses of single words: threads may race on a slot, but each word is read or
// written whole, and the xor check catches a pair whose halves do not belong together.
std::uint64_t Load(const std::uint64_t& word) {
    return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t&>(word)).load(std::memory_order_relaxed);
}
void Put(std::uint64_t& word, std::uint64_t value) {
    std::atomic_ref<std::uint64_t>(word).store(value, std::memory_order_relaxed);
}

// A share of the machine's memory a table may take at most.
constexpr std::uint64_t MemoryShareNumerator = 3;
constexpr std::uint64_t MemoryShareDenominator = 4;

}  // namespace

TranspositionTable::Resized TranspositionTable::Resize(std::size_t megabytes) {
    megabytes = std::clamp(megabytes, MinMegabytes, MaxMegabytes);
    const std::uint64_t bytes = static_cast<std::uint64_t>(megabytes) << 20;
    const std::uint64_t physical = PhysicalMemoryBytes();
    // A physical size of 0 means the machine's memory is unknown, and then any clamped size is
    // tried.
    if (physical != 0 && bytes > physical / MemoryShareDenominator * MemoryShareNumerator) return Resized::TooLarge;
    ZeroedBlock fresh;
    if (!fresh.allocate(static_cast<std::size_t>(bytes))) return Resized::NoMemory;
    // The new block takes over only once it is allocated, so a failure leaves the old table in
    // use; after the swap, fresh holds the old block.
    memory_.swap(fresh);
    fresh.release();
    clusters_ = static_cast<std::uint64_t*>(memory_.data());
    clusterCount_ = bytes / ClusterBytes;
    megabytes_ = megabytes;
    generation_ = 0;
    return Resized::Done;
}

void TranspositionTable::Clear(int threads) {
    if (clusters_ == nullptr) return;
    const std::size_t words = static_cast<std::size_t>(clusterCount_) * (ClusterBytes / sizeof(std::uint64_t));
    const int parts = std::max(1, threads);
    auto clearPart = [this, words, parts](int part) {
        // Each part covers words / parts words, and the last part also takes the remainder: 10
        // words in 3 parts are cleared as 0-3, 3-6 and 6-10.
        const std::size_t begin = words / static_cast<std::size_t>(parts) * static_cast<std::size_t>(part);
        const std::size_t end = part == parts - 1 ? words : words / static_cast<std::size_t>(parts) * static_cast<std::size_t>(part + 1);
        std::memset(clusters_ + begin, 0, (end - begin) * sizeof(std::uint64_t));
    };
    if (parts == 1) {
        clearPart(0);
    } else {
        std::vector<std::thread> helpers;
        helpers.reserve(static_cast<std::size_t>(parts - 1));
        for (int part = 1; part < parts; ++part) helpers.emplace_back(clearPart, part);
        // The calling thread clears part 0 while the others run, then waits for all of them.
        clearPart(0);
        for (std::thread& t : helpers) t.join();
    }
    generation_ = 0;
}

std::uint64_t* TranspositionTable::ClusterOf(std::uint64_t key) const {
    // The high 64 bits of key times clusterCount_ spread the keys evenly over the clusters without
    // a division: with 1000 clusters, key 2^63 lands in cluster 500.
    const std::uint64_t index = static_cast<std::uint64_t>((static_cast<Wide>(key) * clusterCount_) >> 64);
    return clusters_ + index * (ClusterBytes / sizeof(std::uint64_t));
}

std::uint64_t TranspositionTable::Pack(const TableEntry& e, std::uint8_t generation) {
    const auto score = static_cast<std::uint16_t>(static_cast<std::int16_t>(e.score));
    const auto eval = static_cast<std::uint16_t>(static_cast<std::int16_t>(e.staticEval));
    // Depth is clamped to 0..254 and stored plus one, so a stored entry's depth field is never 0,
    // and a negative depth comes back as 0; the generation sits from bit 58 up, above the two bits
    // of the bound.
    const auto depth = static_cast<std::uint64_t>(std::clamp(e.depth, 0, 254) + 1);
    return std::uint64_t{e.move.from} | std::uint64_t{e.move.to} << 8 | std::uint64_t{score} << 16 |
           std::uint64_t{eval} << 32 | depth << 48 | std::uint64_t{static_cast<std::uint8_t>(e.bound)} << 56 |
           std::uint64_t{generation} << 58;
}

TableEntry TranspositionTable::Unpack(std::uint64_t data) {
    TableEntry e;
    e.move = MovePair{static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(data >> 8)};
    e.score = static_cast<std::int16_t>(static_cast<std::uint16_t>(data >> 16));
    e.staticEval = static_cast<std::int16_t>(static_cast<std::uint16_t>(data >> 32));
    e.depth = DepthOf(data) - 1;
    e.bound = static_cast<Bound>((data >> 56) & 3);
    return e;
}

bool TranspositionTable::Probe(std::uint64_t key, TableEntry& entry) const {
    if (clusters_ == nullptr) return false;
    const std::uint64_t* cluster = ClusterOf(key);
    for (int i = 0; i < EntriesPerCluster; ++i) {
        const std::uint64_t check = Load(cluster[2 * i]);
        const std::uint64_t data = Load(cluster[2 * i + 1]);
        // The key must match both words together, and the slot must not be empty.
        if ((check ^ data) == key && DepthOf(data) != 0) {
            entry = Unpack(data);
            return true;
        }
    }
    return false;
}

void TranspositionTable::Store(std::uint64_t key, const TableEntry& entry) {
    if (clusters_ == nullptr) return;
    std::uint64_t* cluster = ClusterOf(key);
    int victim = 0;
    int victimWorth = 1 << 30;
    for (int i = 0; i < EntriesPerCluster; ++i) {
        const std::uint64_t data = Load(cluster[2 * i + 1]);
        const std::uint64_t check = Load(cluster[2 * i]);
        if ((check ^ data) == key && DepthOf(data) != 0) {
            // The same position: a shallower result of an older search, or
            // one without a move, keeps what the newer one lacks.
            const TableEntry old = Unpack(data);
            const bool sameSearch = GenerationOf(data) == generation_;
            // Within one search, a bound result more than two plies shallower keeps the old entry:
            // new depth 3 against old depth 6 is dropped, but 4 against 6 replaces it.
            if (sameSearch && entry.bound != Bound::Exact && entry.depth + 2 < old.depth) return;
            TableEntry merged = entry;
            if (merged.move == NoMove) merged.move = old.move;
            const std::uint64_t packed = Pack(merged, generation_);
            // The data word is written before the check word, so a reader in between sees a
            // mismatch and misses.
            Put(cluster[2 * i + 1], packed);
            Put(cluster[2 * i], key ^ packed);
            return;
        }
        // The worth of an entry to keep: its depth, less eight plies for
        // each search since it was written; an empty entry is worth least.
        const int age = (generation_ - GenerationOf(data)) & GenerationMask;
        // A depth-12 entry from two searches ago is worth 12 - 16 = -4 and goes before a current
        // depth-3 entry; on a tie, the lower slot goes.
        const int worth = DepthOf(data) == 0 ? -(1 << 20) : DepthOf(data) - 8 * age;
        if (worth < victimWorth) {
            victimWorth = worth;
            victim = i;
        }
    }
    const std::uint64_t packed = Pack(entry, generation_);
    Put(cluster[2 * victim + 1], packed);
    Put(cluster[2 * victim], key ^ packed);
}

int TranspositionTable::HashFull() const {
    if (clusters_ == nullptr) return 0;
    // At most the first 250 clusters are sampled, and only entries of the current search count;
    // the result is per mille, so half of the sampled slots in use gives 500.
    const std::uint64_t clusters = std::min<std::uint64_t>(clusterCount_, 250);
    int used = 0;
    for (std::uint64_t c = 0; c < clusters; ++c)
        for (int i = 0; i < EntriesPerCluster; ++i) {
            const std::uint64_t data = Load(clusters_[c * 8 + 2 * static_cast<std::uint64_t>(i) + 1]);
            if (DepthOf(data) != 0 && GenerationOf(data) == generation_) ++used;
        }
    return static_cast<int>(used * 1000 / (clusters * EntriesPerCluster));
}

}  // namespace tarvolen::strong
