// Renders a song offline from its start, chunk by chunk, into a sink: a number of frames, or
// one pass (up to where play comes back to a row already played, as the pass tracker sees it).
// The tools, the benchmarks and the tests render through it. One render at a time, like the
// player itself, on the thread that owns the player.
#pragma once
#include <cstdint>
#include <functional>

#include "music/Module.h"

// Frames per chunk handed to the sink (the last chunk may be shorter).
constexpr int32_t SongRenderChunkFrames = 4096;

// Receives each chunk in order: frames of interleaved 16-bit stereo. False ends the render.
using RenderSink = std::function<bool(const int16_t* pcm, int32_t frames)>;

enum class RenderLength {
    Limit,    // the limit's frames
    OnePass,  // up to the end of the first pass, or the limit when that comes first
};

struct RenderResult {
    int64_t frames = 0;        // frames handed to the sink
    bool passEnded = false;    // one pass: the pass ended within the limit
    bool sinkStopped = false;  // the sink returned false
};

// Owns a loaded module while it renders: starts the offline render at a rate and, on every
// path out, stops it and frees the module.
class CSongRender {
public:
    // Takes the module (null: nothing renders) and starts its offline render at rate frames
    // per second.
    CSongRender(XmModule* module, int32_t rate);
    ~CSongRender();
    CSongRender(const CSongRender&) = delete;
    CSongRender& operator=(const CSongRender&) = delete;

    // False for a null module, a rate the player does not take or no memory.
    bool Started() const { return started; }
    // Renders from the start of the song to the length asked for, at most limitFrames. Once
    // per render; nothing when not started. The rows of a pass stay readable from the pass
    // tracker (PassRows, PassLoopTarget) afterwards.
    RenderResult Render(int64_t limitFrames, RenderLength length, const RenderSink& sink);

private:
    XmModule* module;
    bool started;
};
