/*
 * Checks the in-memory stream on a ten-byte block, first by calling its functions directly and
 * then through the registered callbacks that the stream layer forwards to. The block's size, the
 * read position and the callback set outlive a single test, so each test opens the block or
 * registers callbacks before it checks anything. The direct calls pass 1 as the handle, the value
 * a successful open returns.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "music/MemStream.h"
#include "music/Stream.h"

namespace {

const uint8_t block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

void OpenBlock()
{
    // The size goes in separately because MemOpen receives only a pointer, and opening leaves
    // memSize as it was set.
    memSize = sizeof block;
    MemOpen(block);
}

TEST(StreamMemory, ReadDeliversWhatIsLeftThenNothing)
{
    OpenBlock();
    uint8_t buffer[16];
    // 0xAA does not occur in the block, so a byte that still holds it was not written.
    memset(buffer, 0xAA, sizeof buffer);
    // From position 6, 10 - 6 = 4 bytes are left, so the request for 16 delivers the values 6 to
    // 9.
    MemSeek(1, 6, SeekFromStart);
    EXPECT_EQ(MemRead(buffer, 16, 1), 4);
    EXPECT_EQ(buffer[0], 6);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_EQ(buffer[4], 0xAA);  // nothing beyond the block
    memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(MemRead(buffer, 16, 1), 0);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(MemTell(1), 10);
}

TEST(StreamMemory, NegativeCountDeliversNothing)
{
    OpenBlock();
    uint8_t buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(MemRead(buffer, -5, 1), 0);
    EXPECT_EQ(buffer[0], 0xAA);
    EXPECT_EQ(MemTell(1), 0);
}

TEST(StreamMemory, SeekClampsToTheBlock)
{
    struct Case {
        int32_t start, offset;
        uint8_t origin;
        int32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {3, 0, SeekFromEnd, 10, "origin 2 offset 0 is the end"},
        {3, 50, SeekFromStart, 10, "beyond the end stays at the end"},
        {3, 4, SeekFromCurrent, 7, "relative seek"},
        {3, 9, SeekFromCurrent, 10, "relative seek past the end"},
        {3, 9, 3, 3, "unknown origin leaves the position"},
        {3, -20, SeekFromCurrent, 0, "below the start clamps to 0"},
        {3, -20, SeekFromEnd, 0, "below the start from the end clamps to 0"},
        {3, INT32_MAX, SeekFromCurrent, 10, "no overflow on huge offsets"},
    };
    // Reopening puts the position back to 0 for each case. The last case would exceed int32_t if 3
    // + INT32_MAX were added in 32 bits before clamping.
    for (const Case& c : cases) {
        OpenBlock();
        MemSeek(1, c.start, SeekFromStart);
        MemSeek(1, c.offset, c.origin);
        EXPECT_EQ(MemTell(1), c.expected) << c.why;
    }
}

TEST(StreamMemory, OpenRewindsAndKeepsSize)
{
    OpenBlock();
    MemSeek(1, 5, SeekFromStart);
    EXPECT_EQ(MemOpen(block), 1);
    EXPECT_EQ(MemTell(1), 0);
    EXPECT_EQ(memSize, 10);
}

// Returns 0 where MemOpen returns 1; StreamOpen must turn that into a null file.
int32_t FailingOpen(const void*)
{
    return 0;
}

TEST(StreamRegistry, OneMissingCallbackClearsAll)
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
    EXPECT_TRUE(StreamCallbacksComplete());
    // Follows a complete registration, so callbacks kept from the earlier call would show up here.
    RegisterStreamCallbacks(MemOpen, MemClose, nullptr, MemSeek, MemTell);
    EXPECT_FALSE(StreamCallbacksComplete());
    memSize = sizeof block;
    EXPECT_EQ(StreamOpen(block), nullptr);
}

TEST(StreamRegistry, FailedOpenGivesNull)
{
    RegisterStreamCallbacks(FailingOpen, MemClose, MemRead, MemSeek, MemTell);
    EXPECT_EQ(StreamOpen(block), nullptr);
}

TEST(StreamRegistry, OperationsGoThroughTheCallbacks)
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
    memSize = sizeof block;
    StreamFile* file = StreamOpen(block);
    ASSERT_NE(file, nullptr);
    StreamSeek(file, 2, SeekFromStart);
    uint8_t b[3];
    EXPECT_EQ(StreamRead(b, 3, file), 3);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(StreamTell(file), 5);
    StreamClose(file);
}

TEST(StreamRegistry, NullFileDoesNothing)
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
    uint8_t b[2] = {7, 7};
    EXPECT_EQ(StreamRead(b, 2, nullptr), 0);
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(StreamTell(nullptr), 0);
    StreamSeek(nullptr, 1, SeekFromStart);
    StreamClose(nullptr);
}

}  // namespace
