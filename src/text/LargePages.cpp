// Large-page backing of big buffers, where the kernel offers it.

#include "text/LargePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace {

// The size of a transparent huge page on x86-64 and of the usual arm64 configuration.
constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;

} // namespace

void BackWithLargePages(void* buffer, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    const std::uintptr_t alignedBegin = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t alignedEnd = (begin + bytes) & ~(LargePage - 1);
    // Only the whole large pages inside the buffer: advice is given page by page, and the
    // buffer's neighbours are none of this code's business. A kernel without transparent huge
    // pages refuses the advice, and the buffer is then backed as before.
    if (alignedEnd > alignedBegin)
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}
