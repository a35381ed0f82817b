// The tick count under Wine: it must step by a millisecond, not by the system timer's 10-16 ms
// (GetTickCount's steps on Windows, which make the motion judder at 60 Hz). The steps between
// successive different readings are looked at, never the time a loop took: on a loaded machine a
// reading may come late, but a coarse clock can never step by 2 ms or less.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/Ticks.h"

namespace {

TEST(WindowsTicks, StepsByAMillisecond)
{
    constexpr size_t Steps = 101;
    std::vector<uint32_t> steps;
    // The loop ends when enough steps are seen; the limit only keeps a stopped clock from hanging.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint32_t last = platform::GetTickCount();
    while (steps.size() < Steps && std::chrono::steady_clock::now() < limit) {
        const uint32_t now = platform::GetTickCount();
        if (now != last)
            steps.push_back(now - last);  // wraps as the counter does
        last = now;
    }
    ASSERT_EQ(steps.size(), Steps) << "the tick count did not move";
    EXPECT_TRUE(std::all_of(steps.begin(), steps.end(), [](uint32_t s) { return s < 0x80000000u; }))
        << "the tick count went back";
    std::vector<uint32_t> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LE(sorted.front(), 2u) << "smallest step";
    EXPECT_LE(sorted[Steps / 2], 2u) << "median step (most readings are not delayed)";
}

}  // namespace
