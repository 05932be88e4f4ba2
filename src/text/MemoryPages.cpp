// Memory that is about to be filled, mapped ahead of the writes.

#include "text/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void MapPagesForWriting(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (bytes == 0)
        return;
    static const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The request takes whole pages from a page boundary; the pages the range only touches are
    // mapped with it, which leaves their contents as they are.
    const auto start = std::uintptr_t(data) & ~(pageSize - 1);
    madvise(reinterpret_cast<void*>(start), std::uintptr_t(data) + bytes - start,
            MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}
