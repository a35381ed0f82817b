#include "bench/player/PassLength.h"

#include <cstddef>

#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/OfflineRender.h"
#include "music/PassTracker.h"

int64_t PassFrames(const std::vector<uint8_t>& song, int64_t limitFrames)
{
    XmModule* module = LoadModuleFromMemory(song.data(), int32_t(song.size()));
    if (!module)
        return -1;
    if (!StartOfflineRender(module)) {
        FreeModule(module);
        return -1;
    }
    StartPassTracking(module);

    constexpr int32_t chunkFrames = 4096;
    std::vector<int16_t> pcm(size_t(chunkFrames) * 2);
    for (int64_t rendered = 0; PassEndFrame() < 0 && rendered < limitFrames; rendered += chunkFrames)
        RenderOffline(pcm.data(), chunkFrames);
    const int64_t end = PassEndFrame();
    StopOfflineRender();
    FreeModule(module);
    return end >= 0 && end <= limitFrames ? end : -1;
}
