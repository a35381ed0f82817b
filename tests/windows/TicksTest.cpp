// The tick count under Wine: it must step by a millisecond, not by the system timer's 10-16 ms
// (GetTickCount's steps on Windows, which make the motion judder at 60 Hz). The steps between
// successive different readings are looked at, never the time a loop took: on a loaded machine a
// reading may come late, but a coarse clock can never step by 2 ms or less.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/Ticks.h"
#include "platform/windows/CounterTicks.h"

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

// The counter's reading in milliseconds, exact (truncated) at any rate and for any uptime.
TEST(WindowsTicks, CountsConvertToMilliseconds)
{
    struct Case {
        uint64_t counts;
        uint64_t perSecond;
        const char* why;
    };
    const Case cases[] = {
        {0, 10000000, "start-up"},
        {10009999, 10000000, "a count short of the next millisecond"},
        {10010000, 10000000, "the next millisecond"},
        {2 * 3579545 + 3579, 3579545, "a rate that is no multiple of 1000"},
        {uint64_t(1) << 40, 24000000, "hours on"},
        {uint64_t(1) << 62, 10000000, "centuries on: counts times 1000 exceed 64 bits"},
    };
    for (const Case& c : cases) {
        const uint32_t exact = uint32_t((unsigned __int128)c.counts * 1000 / c.perSecond);
        EXPECT_EQ(MillisecondsFromCounts(c.counts, c.perSecond), exact) << c.why;
    }
}

}  // namespace
