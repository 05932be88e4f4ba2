// Large-page backing of big buffers, where the kernel offers it.

#include "text/LargePages.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

// The size of a transparent huge page on x86-64 and of the usual arm64 configuration.
constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;

std::uintptr_t RoundDown(std::uintptr_t value) {
    return value & ~(LargePage - 1);
}

std::uintptr_t RoundUp(std::uintptr_t value) {
    return RoundDown(value + LargePage - 1);
}

} // namespace

void BackWithLargePages(void* buffer, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t alignedBegin = RoundUp(begin);
    const std::uintptr_t alignedEnd = RoundDown(begin + bytes);
    // The buffer's neighbours are none of this code's business. A kernel without transparent
    // huge pages refuses the advice, and the buffer is then backed as before.
    if (alignedEnd > alignedBegin)
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}

void* AllocateLargeBuffer(std::size_t bytes) {
    if (bytes < LargePage)
        return ::operator new(bytes);
    // Mapped one large page longer than needed, then cut to whole aligned large pages: a mapping
    // the heap hands out starts anywhere, and its unaligned ends would stay in small pages.
    const std::size_t size = RoundUp(bytes);
    void* mapped =
        mmap(nullptr, size + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto mappedBegin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t begin = RoundUp(mappedBegin);
    if (begin > mappedBegin)
        munmap(mapped, begin - mappedBegin);
    if (const std::uintptr_t tail = mappedBegin + size + LargePage - (begin + size); tail > 0)
        munmap(reinterpret_cast<void*>(begin + size), tail);
    BackWithLargePages(reinterpret_cast<void*>(begin), size);
    return reinterpret_cast<void*>(begin);
}

void FreeLargeBuffer(void* buffer, std::size_t bytes) {
    if (bytes < LargePage)
        ::operator delete(buffer);
    else
        munmap(buffer, RoundUp(bytes));
}
