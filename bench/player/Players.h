// One render of a song, from loading its bytes to the last frame, by our player or by
// libxmp, timed in process CPU time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/Player.h"
#include "music/SongRender.h"

struct RenderRun {
    bool ok = false;
    double cpuSeconds = 0.0;
    uint64_t hash = 0;  // of the 16-bit output, when asked for
};

RenderRun RenderWithOurs(const std::vector<uint8_t>& song, int64_t frames, bool hashOutput);

// False when this build has no libxmp; RenderWithLibxmp then fails every run.
bool LibxmpAvailable();
// Linear interpolation, 16-bit stereo at PlaybackRate in chunks of SongRenderChunkFrames as
// ours, looping forever so that exactly frames are played.
RenderRun RenderWithLibxmp(const std::vector<uint8_t>& song, int64_t frames, bool hashOutput);

// Process CPU time in seconds.
double CpuSeconds();
// FNV-1a over the samples' bytes, continuing from hash.
uint64_t HashPcm(uint64_t hash, const int16_t* pcm, size_t samples);
constexpr uint64_t HashStart = 0xcbf29ce484222325ull;
