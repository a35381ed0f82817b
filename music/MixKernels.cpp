// Which kernel set the mixer uses: the fastest the build has and the processor runs.
#include "music/MixKernels.h"

#include "platform/Processor.h"

// The SSE2 and AVX2 sets are built for x86-64 (music/CMakeLists.txt); elsewhere the plain set
// is the only one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

std::vector<const MixKernelSet*> AvailableMixKernels()
{
    if (platform::ProcessorHasAvx2())
        return {&MixKernelsAvx2, &MixKernelsSse2, &MixKernelsPlain};
    return {&MixKernelsSse2, &MixKernelsPlain};
}

#else

std::vector<const MixKernelSet*> AvailableMixKernels()
{
    return {&MixKernelsPlain};
}

#endif

const MixKernelSet& FastestMixKernels()
{
    return *AvailableMixKernels().front();
}

const MixKernelSet* mixKernels = &FastestMixKernels();

void ClipToPcm16(int16_t* out, const float* in, int32_t frames)
{
    if (frames > 0 && out && in)
        mixKernels->clipToPcm16(out, in, frames);
}
