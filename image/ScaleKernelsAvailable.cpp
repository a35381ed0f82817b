// Every kernel set the build has, for the tests that compare them (a file of its own: the
// program, which asks only for the fastest, links none of this).
#include "image/ScaleKernels.h"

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
