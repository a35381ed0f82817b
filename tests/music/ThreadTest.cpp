// The playback thread's services: JoinThread returns only once the entry has ended, which
// StopPlayback relies on before it frees what the thread used.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/Thread.h"

namespace {

std::atomic<bool> entryEnded{false};

void SlowEntry()
{
    platform::Sleep(50);
    entryEnded = true;
}

TEST(PlatformThread, JoinReturnsOnceTheEntryHasEnded)
{
    for (int round = 0; round < 3; ++round) {
        entryEnded = false;
        platform::Thread* thread = platform::StartTimeCriticalThread(SlowEntry);
        ASSERT_NE(thread, nullptr);
        platform::JoinThread(thread);
        EXPECT_TRUE(entryEnded) << "round " << round;
    }
    platform::JoinThread(nullptr);  // harmless
}

}  // namespace
