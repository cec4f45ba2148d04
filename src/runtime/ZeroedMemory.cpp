/*
 * Zero-filled blocks come either from an anonymous mapping aligned to a 2 MB page with large-page
 * advice, or from calloc; mapping_ tells release which of the two to undo.
 */
#include "runtime/ZeroedMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvolen {

namespace {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t LargePage = 2 * 1024 * 1024;
#endif
}  // namespace

bool ZeroedBlock::allocate(std::size_t bytes) {
    // The old block goes first, so a failed allocation leaves none.
    release();
    if (bytes == 0) return false;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Whole large pages, and one more, so that an aligned start lies inside;
    // fresh anonymous pages read as zero.
    const std::size_t whole = (bytes + LargePage - 1) / LargePage * LargePage;
    // For 3 MB: whole is 4 MB and 6 MB are mapped; the first 2 MB boundary at or after the start
    // leaves at least 4 MB behind it.
    const std::size_t mapped = whole + LargePage;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t aligned = (start + LargePage - 1) & ~(std::uintptr_t{LargePage} - 1);
        // Only advice: without large pages the block works the same.
        madvise(reinterpret_cast<void*>(aligned), whole, MADV_HUGEPAGE);
        // Unmapping needs the mapping's own start and size, not the aligned data_.
        mapping_ = p;
        mappedBytes_ = mapped;
        data_ = reinterpret_cast<void*>(aligned);
        return true;
    }
#endif
    // Reached when the mapping fails or large pages are not offered; mapping_ stays null, marking
    // a calloc block.
    data_ = std::calloc(bytes, 1);
    return data_ != nullptr;
}

void ZeroedBlock::release() {
#if defined(__linux__)
    if (mapping_ != nullptr) munmap(mapping_, mappedBytes_);
#endif
    // Only a calloc block is freed; freeing a null data_ does nothing.
    if (mapping_ == nullptr) std::free(data_);
    data_ = nullptr;
    mapping_ = nullptr;
    mappedBytes_ = 0;
}

std::uint64_t PhysicalMemoryBytes() {
#if defined(__linux__)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
    return 0;
}

}  // namespace tarvolen
