// Backing for the large buffers of a big document.

#pragma once

#include <cstddef>

// Asks the kernel to back the buffer with large pages where it can, before the buffer is first
// written. A fresh buffer is otherwise faulted in one small page at a time, and on a virtual
// machine those faults cost more than filling the buffer: reading a 45 MB feed spent most of its
// time in them. Buffers smaller than one large page are left as they are.
void BackWithLargePages(void* buffer, std::size_t bytes);
