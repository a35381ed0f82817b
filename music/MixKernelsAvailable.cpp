// Every kernel set the build has that the processor runs, for the tests and benchmarks that
// compare them (a file of its own: the program, which asks only for the fastest, links none of this).
#include "music/MixKernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

std::vector<const MixKernelSet*> AvailableMixKernels()
{
    if (&FastestMixKernels() == &MixKernelsAvx2)
        return {&MixKernelsAvx2, &MixKernelsSse2, &MixKernelsPlain};
    return {&MixKernelsSse2, &MixKernelsPlain};
}

#else

std::vector<const MixKernelSet*> AvailableMixKernels()
{
    return {&MixKernelsPlain};
}

#endif
