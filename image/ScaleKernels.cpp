// Which kernel set the image scaler uses: the fastest the build has.
#include "image/ScaleKernels.h"

// The SSE2 set is built for x86-64 (image/CMakeLists.txt), whose every processor runs it;
// elsewhere the plain set is the only one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

std::vector<const ScaleKernelSet*> AvailableScaleKernels()
{
    return {&ScaleKernelsSse2, &ScaleKernelsPlain};
}

#else

std::vector<const ScaleKernelSet*> AvailableScaleKernels()
{
    return {&ScaleKernelsPlain};
}

#endif

const ScaleKernelSet& FastestScaleKernels()
{
    return *AvailableScaleKernels().front();
}

const ScaleKernelSet* scaleKernels = &FastestScaleKernels();
