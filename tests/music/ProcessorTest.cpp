// The AVX and AVX2 decisions from the words cpuid and xgetbv give: the wide kernels run only
// where the processor has them and the system saves the 256-bit registers (XCR0 bits 1 and 2).
#include <gtest/gtest.h>

#include "platform/Processor.h"

namespace {

constexpr unsigned Osxsave = 1u << 27, Avx = 1u << 28, Avx2 = 1u << 5;

TEST(Processor, AvxNeedsTheFlagsAndTheSystemSavingTheWideRegisters)
{
    const struct {
        platform::ProcessorWords words;
        bool avx, avx2;
        const char* why;
    } cases[] = {
        {{Osxsave | Avx, Avx2, 0x7}, true, true, "everything"},
        {{Osxsave | Avx, 0, 0x6}, true, false, "AVX without AVX2"},
        {{Osxsave | Avx | 0x1, Avx2 | 0x100, 0xE7}, true, true, "other bits set as well"},
        {{Avx, Avx2, 0x7}, false, false, "the system has not enabled xgetbv"},
        {{Osxsave, Avx2, 0x7}, false, false, "no AVX flag"},
        {{Osxsave | Avx, Avx2, 0x3}, false, false, "YMM not saved"},
        {{Osxsave | Avx, Avx2, 0x5}, false, false, "XMM not saved"},
        {{Osxsave | Avx, Avx2, 0x1}, false, false, "neither saved"},
        {{Osxsave | Avx, ~Avx2, 0x7}, true, false, "every leaf 7 flag but AVX2"},
        {{~Osxsave, ~0u, ~0u}, false, false, "every flag but OSXSAVE"},
        {{~Avx, ~0u, ~0u}, false, false, "every flag but AVX"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::AvxUsable(c.words), c.avx) << c.why;
        EXPECT_EQ(platform::Avx2Usable(c.words), c.avx2) << c.why;
    }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
// This processor's own words give the compiler's own answers.
TEST(Processor, ThisProcessorAgreesWithTheCompilersDetection)
{
    __builtin_cpu_init();
    EXPECT_EQ(platform::ProcessorHasAvx(), bool(__builtin_cpu_supports("avx")));
    EXPECT_EQ(platform::ProcessorHasAvx2(), bool(__builtin_cpu_supports("avx2")));
}
#endif

}  // namespace
