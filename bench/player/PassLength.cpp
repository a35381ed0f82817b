/*
 * Renders a song with its sound discarded, just to count the frames until the player reports that
 * the pass has ended.
 */
#include "bench/player/PassLength.h"

#include "music/MemStream.h"
#include "music/Player.h"
#include "music/SongRender.h"

int64_t PassFrames(const std::vector<uint8_t>& song, int64_t limitFrames)
{
    CSongRender render(LoadModuleFromMemory(song.data(), int32_t(song.size())), PlaybackRate);
    const RenderResult pass
        = render.Render(limitFrames, RenderLength::OnePass, [](const int16_t*, int32_t) { return true; });
    return pass.passEnded ? pass.frames : -1;
}
