// Pages mapped ahead of the writes that fill them.

#include "text/MemoryPages.h"

#include <gtest/gtest.h>
#include <vector>

// The range starts and ends inside pages that hold other data: mapping them ahead of the
// writes must leave every byte, inside the range and around it, as it was.
TEST(MemoryPagesTest, MappingAheadLeavesWhatThePagesHold) {
    std::vector<unsigned char> buffer(5 * 4096 + 123);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<unsigned char>(i * 7 + 1);
    MapPagesForWriting(buffer.data() + 100, buffer.size() - 200);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < buffer.size(); ++i)
        changed += buffer[i] != static_cast<unsigned char>(i * 7 + 1);
    EXPECT_EQ(changed, 0u);
}
