/*
 * Hands out a module's mix in pieces of any length. Each request copies from the ring block last
 * filled and fills the next once that is used up. The position outlasts the call, so consecutive
 * requests join without a gap.
 */
#include "music/OfflineRender.h"

#include <algorithm>
#include <cstring>

#include "music/Mixer.h"
#include "music/Output.h"
#include "music/Player.h"
#include "music/PlayerReset.h"

namespace {

int32_t renderedBlock = 0;  // the ring block last filled
int32_t framesLeft = 0;     // frames of that block not yet handed out

}  // namespace

bool StartOfflineRender(XmModule* module, int32_t rate)
{
    if (!module || rate < MinOutputRate || rate > MaxOutputRate)
        return false;
    StopPlayback(module);
    ResetPlayer(module, rate);
    ResetDevicePosition();
    framesLeft = 0;
    if (!AllocateRing()) {
        ReleasePlayer();
        return false;
    }
    return true;
}

void RenderOffline(int16_t* out, int32_t frames)
{
    if (!out || frames <= 0)
        return;
    // The playback thread fills this same ring, so the two must not fill it at once.
    if (!currentModule || !pcmRing || PlaybackRunning()) {
        memset(out, 0, sizeof(int16_t) * 2 * size_t(frames));
        return;
    }
    while (frames > 0) {
        if (framesLeft == 0) {
            // FillBlock advances fillIndex, so the index is saved first.
            renderedBlock = fillIndex;
            FillBlock();
            framesLeft = blockFrames;
        }
        const int32_t n = std::min(frames, framesLeft);
        // With 884-frame blocks, block 2 and 84 frames left, this is 1768 + 800 = 2568.
        const int32_t firstFrame = renderedBlock * blockFrames + (blockFrames - framesLeft);
        memcpy(out, pcmRing + 2 * size_t(firstFrame), sizeof(int16_t) * 2 * size_t(n));
        out += 2 * n;
        frames -= n;
        framesLeft -= n;
    }
}

void StopOfflineRender()
{
    if (currentModule)
        StopPlayback(currentModule);
    framesLeft = 0;
}
