// Large zero-filled blocks for the engine's tables.
//
// The hash table is probed at random places all over its megabytes, so
// nearly every probe misses the processor's address-translation cache as
// well as its data caches.  Where the system offers large pages (2 MB on
// x86-64 Linux), a table that asks for them needs a few hundred times fewer
// translations.  The block comes straight from the operating system, aligned
// to a large page and zero-filled; where that is not available, from calloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace tarvolen {

// One zero-filled block of bytes, owned.
class ZeroedBlock {
public:
    ZeroedBlock() = default;
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;
    ~ZeroedBlock() { release(); }

    // Replaces the block by a fresh one of 'bytes' zero bytes; false (and no
    // block) when the memory cannot be had.
    bool allocate(std::size_t bytes);
    void release();
    // Exchanges the blocks of two owners (a table keeps its old block until
    // a new one has been had).
    void swap(ZeroedBlock& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(mapping_, other.mapping_);
        std::swap(mappedBytes_, other.mappedBytes_);
    }
    void* data() const { return data_; }
    bool empty() const { return data_ == nullptr; }

private:
    void* data_ = nullptr;     // the block, aligned to a large page when mapped
    void* mapping_ = nullptr;  // the whole mapping (nullptr: data_ came from calloc)
    std::size_t mappedBytes_ = 0;
};

// The machine's physical memory in bytes (0 when the system does not say).
std::uint64_t PhysicalMemoryBytes();

}  // namespace tarvolen
