// Loads any bytes as an XM module and, when one results, plays a stretch of it offline
// through the sequencer and the mixer (every channel, every effect), then frees it.
//
// The song is mixed at a low output rate: the sequencer runs the same ticks (a tick lasts
// the same time at any rate), the mixer takes larger steps through the samples, and there
// are about twenty times fewer frames to mix than at 44.1 kHz. Play stops after a number of
// ticks or frames, whichever comes first, so that a very slow tempo cannot stretch one input.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/OfflineRender.h"

namespace {

// Low enough to mix few frames, high enough for a gain ramp of a few frames and a tick of
// ten frames or more at the fastest tempo.
constexpr int32_t FuzzRate = 2000;
// Three seconds of play, as at full rate: 150 ticks at the default tempo, 25 rows at speed 6;
// at most 256 ticks at fast tempos.
constexpr int32_t MaxFrames = FuzzRate * 3;
constexpr int32_t MaxTicks = 256;
constexpr int32_t ChunkFrames = 64;
// Larger inputs only load more sample data; nothing new to reach.
constexpr size_t MaxInputBytes = 1 << 20;

int32_t ticksPlayed = 0;
XmTickHandler songTick = nullptr;

void CountedTick(XmModule* module)
{
    ++ticksPlayed;
    songTick(module);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInputBytes)
        return 0;
    XmModule* module = LoadModuleFromMemory(data, static_cast<int32_t>(size));
    if (!module)
        return 0;
    if (StartOfflineRender(module, FuzzRate)) {
        songTick = module->tickHandler;
        module->tickHandler = CountedTick;
        ticksPlayed = 0;
        static std::vector<int16_t> pcm(ChunkFrames * 2);
        for (int32_t done = 0; done < MaxFrames && ticksPlayed < MaxTicks; done += ChunkFrames)
            RenderOffline(pcm.data(), ChunkFrames);
        StopOfflineRender();
    }
    FreeModule(module);
    return 0;
}
