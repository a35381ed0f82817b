/*
 * Sets up a libxmp player in stages, each tried only if the one before succeeded. The flags record
 * how far that got, so the destructor undoes just those stages, last first.
 */
#include "bench/support/LibxmpSession.h"

namespace {

constexpr int DefaultFormat = 0;  // no format flags: 16-bit stereo
constexpr int BytesPerFrame = 4;
constexpr int LoopForever = 0;
constexpr int FullSeparation = 100;

}  // namespace

CLibxmpSession::CLibxmpSession(const std::vector<uint8_t>& song, int32_t rate) : context(xmp_create_context())
{
    if (!context)
        return;
    loaded = xmp_load_module_from_memory(context, song.data(), long(song.size())) == 0;
    started = loaded && xmp_start_player(context, rate, DefaultFormat) == 0;
    // libxmp accepts this setting only once the player has started.
    if (started)
        xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_LINEAR);
}

CLibxmpSession::~CLibxmpSession()
{
    if (started)
        xmp_end_player(context);
    if (loaded)
        xmp_release_module(context);
    if (context)
        xmp_free_context(context);
}

void CLibxmpSession::SetFullSeparation()
{
    xmp_set_player(context, XMP_PLAYER_MIX, FullSeparation);
}

bool CLibxmpSession::Play(int16_t* pcm, int32_t frames)
{
    // The size is in bytes: 1000 frames make 4000.
    return xmp_play_buffer(context, pcm, frames * BytesPerFrame, LoopForever) == 0;
}
