// Which kernel set the mixer uses: the fastest the build has and the processor runs.
#include "music/MixKernels.h"

namespace {

bool ProcessorHasAvx2()
{
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();  // may run before the constructors that would otherwise do it
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

std::vector<const MixKernelSet*> AvailableMixKernels()
{
    std::vector<const MixKernelSet*> sets;
#if defined(__x86_64__) && defined(__GNUC__)
    if (ProcessorHasAvx2())
        sets.push_back(&MixKernelsAvx2);
    sets.push_back(&MixKernelsSse2);
#endif
    sets.push_back(&MixKernelsPlain);
    return sets;
}

const MixKernelSet& FastestMixKernels()
{
#if defined(__x86_64__) && defined(__GNUC__)
    return ProcessorHasAvx2() ? MixKernelsAvx2 : MixKernelsSse2;
#else
    return MixKernelsPlain;
#endif
}

const MixKernelSet* mixKernels = &FastestMixKernels();

void ClipToPcm16(int16_t* out, const float* in, int32_t frames)
{
    if (frames > 0 && out && in)
        mixKernels->clipToPcm16(out, in, frames);
}
