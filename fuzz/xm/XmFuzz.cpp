// Loads any bytes as an XM module and, when one results, plays a few seconds of it offline
// through the sequencer and the mixer (every channel, every effect), then frees it.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "music/Loader.h"
#include "music/OfflineRender.h"

namespace {

constexpr int32_t RenderFrames = 44100 * 3;
constexpr int32_t ChunkFrames = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    XmModule* module = LoadModuleFromMemory(data, static_cast<int32_t>(size));
    if (!module)
        return 0;
    if (StartOfflineRender(module)) {
        static std::vector<int16_t> pcm(ChunkFrames * 2);
        for (int32_t done = 0; done < RenderFrames; done += ChunkFrames)
            RenderOffline(pcm.data(), ChunkFrames);
        StopOfflineRender();
    }
    FreeModule(module);
    return 0;
}
