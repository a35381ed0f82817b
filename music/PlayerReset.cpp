#include "music/PlayerReset.h"

#include "music/Channel.h"
#include "music/Mixer.h"
#include "music/Player.h"
#include "music/Sequencer.h"

namespace {

// A gain ramp lasts 128 frames at the device's rate, the same time at any other rate.
constexpr int32_t RampFramesAtPlaybackRate = 128;

}  // namespace

void ResetPlayer(XmModule* module, int32_t rate)
{
    outputRate = rate;
    blockFrames = (outputRate * BlockMs / 1000 + 3) & ~3;  // 20 ms, a multiple of 4 frames
    ringFrames = (bufferSettingMs / BlockMs) * blockFrames * 2;
    blockCount = ringFrames / blockFrames;
    rampFrames = outputRate * RampFramesAtPlaybackRate / PlaybackRate;
    rampReciprocal = 1.0f / float(rampFrames);

    ResetVoices();
    RewindModule(module);
    ResetChannels(module->channelCount);
    currentModule = module;
    fillIndex = 0;
}
