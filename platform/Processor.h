// What the x86-64 processor runs, asked of it directly with cpuid: the compiler's own
// detection links a table of every processor model (over 5 KB of the Windows exe) for the
// same answers. Header only: the blob field and the mixer ask it without linking anything.
// The decision is a function of the words cpuid and xgetbv give, so that tests can give it any.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#include <cpuid.h>
#endif

namespace platform {

// The words the decision reads: cpuid leaf 1's ECX, leaf 7's EBX (0 where the processor has no
// leaf 7) and the low word of XCR0 (0 where the system has not enabled xgetbv, OSXSAVE clear).
struct ProcessorWords {
    unsigned leaf1Ecx = 0;
    unsigned leaf7Ebx = 0;
    unsigned xcr0 = 0;
};

constexpr unsigned CpuidOsxsave = 1u << 27;  // leaf 1 ECX: the system enabled xgetbv
constexpr unsigned CpuidAvx = 1u << 28;      // leaf 1 ECX
constexpr unsigned CpuidAvx2 = 1u << 5;      // leaf 7 EBX
constexpr unsigned Xcr0XmmAndYmm = 6;        // XCR0 bits 1 and 2: the system saves both halves

// AVX: the processor's flag and a system that saves the 256-bit registers on a thread switch.
constexpr bool AvxUsable(const ProcessorWords& w)
{
    return (w.leaf1Ecx & CpuidOsxsave) && (w.leaf1Ecx & CpuidAvx) && (w.xcr0 & Xcr0XmmAndYmm) == Xcr0XmmAndYmm;
}

constexpr bool Avx2Usable(const ProcessorWords& w)
{
    return AvxUsable(w) && (w.leaf7Ebx & CpuidAvx2);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

static_assert(CpuidOsxsave == bit_OSXSAVE && CpuidAvx == bit_AVX && CpuidAvx2 == bit_AVX2, "the flags cpuid.h names");

inline ProcessorWords ReadProcessorWords()
{
    ProcessorWords w;
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d))
        w.leaf1Ecx = c;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d))
        w.leaf7Ebx = b;
    if (w.leaf1Ecx & CpuidOsxsave) {  // xgetbv faults where the system has not enabled it
        unsigned low, high;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        w.xcr0 = low;
    }
    return w;
}

inline bool ProcessorHasAvx()
{
    return AvxUsable(ReadProcessorWords());
}

inline bool ProcessorHasAvx2()
{
    return Avx2Usable(ReadProcessorWords());
}

#endif

}  // namespace platform
