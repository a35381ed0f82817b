// Clocks the start-up benchmarks share: when the process started, time since boot, and
// the CPU time of the whole process.
#pragma once

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

using BenchClock = std::chrono::steady_clock;

inline double Milliseconds(BenchClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Seconds since boot of the process start (field 22 of /proc/self/stat, in clock ticks of
// usually 10 ms), or a negative value when it cannot be read.
inline double ProcessStartSeconds()
{
    constexpr int StartTimeField = 22;
    std::ifstream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name (field 2) may hold spaces; the fields after it follow its ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= StartTimeField && fields >> field; ++i)
        if (i == StartTimeField)
            return double(std::stoull(field)) / double(sysconf(_SC_CLK_TCK));
    return -1.0;
}

// The clock the process start is given on.
inline double SecondsSinceBoot()
{
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Milliseconds of one step of the process start clock.
inline long ProcessStartStepMs()
{
    return 1000 / sysconf(_SC_CLK_TCK);
}

// CPU time of the whole process (every thread) in milliseconds: on a loaded machine the wall
// time of a step includes waiting for a core, its CPU time does not.
inline double CpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}
