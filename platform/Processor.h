// What the x86-64 processor runs, asked of it directly with cpuid: the compiler's own
// detection links a table of every processor model (over 5 KB of the Windows exe) for the
// same answers. Header only: the blob field and the mixer ask it without linking anything.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <cpuid.h>

namespace platform {

// AVX: the processor's flag and a system that saves the 256-bit registers on a thread switch.
inline bool ProcessorHasAvx()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned SavesXmmAndYmm = 6;
    return (low & SavesXmmAndYmm) == SavesXmmAndYmm;
}

inline bool ProcessorHasAvx2()
{
    unsigned a, b, c, d;
    return ProcessorHasAvx() && __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}

}  // namespace platform

#endif
