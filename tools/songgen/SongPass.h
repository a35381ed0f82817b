// Plays a song once through the player's offline renderer, exactly as the intro would
// hear it, and measures the result.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "music/Module.h"
#include "music/PassTracker.h"

struct SongPass {
    bool played = false;             // false when the song does not load or cannot start
    std::vector<int16_t> pcm;        // interleaved left, right frames of the pass, at PlaybackRate
    std::vector<SongPosition> rows;  // every row started, in play order
    SongPosition loopsTo{-1, -1};    // the first row played a second time
    bool complete = false;           // false when the limit came first
};

// Opens the built-in memory stream on a song file; null when it does not load.
XmModule* LoadSongBytes(const std::vector<uint8_t>& bytes);

// Loads the song and renders it from the start until a row that was already played begins
// again, or until maxSeconds of output. Uses (and resets) the player's process-wide state.
SongPass RenderPass(const std::vector<uint8_t>& song, double maxSeconds);

struct SongLevels {
    int32_t peak = 0;     // largest magnitude, 0..32768
    double peakDb = 0.0;  // relative to 32768
    double rmsDb = 0.0;   // over both channels
    int64_t clipped = 0;  // samples at -32768 or 32767, where the mix was clamped
};

SongLevels MeasureLevels(const std::vector<int16_t>& pcm);
