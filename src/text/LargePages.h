// Backing for the large buffers of a big document.

#pragma once

#include <cstddef>

// Asks the kernel to back the buffer with large pages where it can, before the buffer is first
// written. A fresh buffer is otherwise faulted in one small page at a time, and on a virtual
// machine those faults cost more than filling the buffer: reading a 45 MB feed spent most of its
// time in them. Only the whole large pages inside the buffer are advised.
void BackWithLargePages(void* buffer, std::size_t bytes);

// Memory for a buffer that may grow big: from the heap below one large page, else whole large
// pages of its own, advised as above. FreeLargeBuffer takes the size that was asked for.
void* AllocateLargeBuffer(std::size_t bytes);
void FreeLargeBuffer(void* buffer, std::size_t bytes);

// The allocator of a container that may grow big, such as the tree of a large document.
template <typename T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(AllocateLargeBuffer(count * sizeof(T)));
    }
    void deallocate(T* items, std::size_t count) { FreeLargeBuffer(items, count * sizeof(T)); }

    template <typename U> bool operator==(const LargePageAllocator<U>&) const { return true; }
};
