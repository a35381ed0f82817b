// Which kernel set the image scaler uses: the fastest the build has.
#include "image/ScaleKernels.h"

// The SSE2 set is built for x86-64 (image/CMakeLists.txt), whose every processor runs it;
// elsewhere the plain set is the only one.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)

// Not through AvailableScaleKernels: the program then links no list and no plain set it does
// not use.
const ScaleKernelSet& FastestScaleKernels()
{
    return ScaleKernelsSse2;
}

#else

const ScaleKernelSet& FastestScaleKernels()
{
    return ScaleKernelsPlain;
}

#endif

const ScaleKernelSet* scaleKernels = &FastestScaleKernels();
