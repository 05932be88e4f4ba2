// Memory that is about to be filled, mapped ahead of the writes.

#pragma once

#include <cstddef>

// Maps the pages of [data, data + bytes) before they are written. Each page's first write is
// a fault of its own; asked for a range, the kernel maps it for about half the cost (measured
// on the virtual machines we run on: 5 µs a page instead of 10, where a big feed's text and
// tree take some 50 000 pages). Pages mapped already stay as they are, the contents are not
// touched, and where the kernel cannot do it the faults simply come as the pages are written.
void MapPagesForWriting(void* data, std::size_t bytes);
