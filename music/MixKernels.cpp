// Which kernel set the mixer uses: the fastest the build has and the processor runs.
#include "music/MixKernels.h"

#include "platform/Processor.h"

// The SSE2 and AVX2 sets are built for x86-64 (music/CMakeLists.txt); elsewhere the plain set
// is the only one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

// Asked of the processor directly, not through AvailableMixKernels: the program then links no
// list it does not use.
const MixKernelSet& FastestMixKernels()
{
    return platform::ProcessorHasAvx2() ? MixKernelsAvx2 : MixKernelsSse2;
}

#else

const MixKernelSet& FastestMixKernels()
{
    return MixKernelsPlain;
}

#endif

const MixKernelSet* mixKernels = &FastestMixKernels();

void ClipToPcm16(int16_t* out, const float* in, int32_t frames)
{
    if (frames > 0 && out && in)
        mixKernels->clipToPcm16(out, in, frames);
}
