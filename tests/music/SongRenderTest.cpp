// The chunked renderer the tools use: its chunks are exactly the offline render, one pass
// ends where the song repeats, the sink and the limit stop it, and bad rates and missing
// modules start nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/MusicTestSupport.h"
#include "music/SongRender.h"
#include "tools/xmwriter/XmWriter.h"

namespace {

// At speed 6 and 125 BPM a row is 6 ticks of 882 frames at 44.1 kHz.
constexpr int64_t RowFrames = 6 * 882;
constexpr int SongRows = 8;

std::vector<uint8_t> EightRowSong()
{
    XmwSong song = MakeSimpleSong(2);
    song.patterns[0].rows = SongRows;
    return WriteXm(song);
}

struct Collected {
    std::vector<int16_t> pcm;
    int calls = 0;
    int32_t largestChunk = 0;
};

RenderResult RenderInto(Collected& out, int64_t limit, RenderLength length, int stopAtCall = -1)
{
    CSongRender render(LoadXm(EightRowSong()), PlaybackRate);
    EXPECT_TRUE(render.Started());
    return render.Render(limit, length, [&out, stopAtCall](const int16_t* pcm, int32_t frames) {
        if (++out.calls == stopAtCall)
            return false;
        out.pcm.insert(out.pcm.end(), pcm, pcm + 2 * size_t(frames));
        out.largestChunk = std::max(out.largestChunk, frames);
        return true;
    });
}

TEST(SongRender, ChunksAreTheOfflineRender)
{
    constexpr int64_t Frames = 3 * SongRenderChunkFrames + 123;
    Collected chunks;
    const RenderResult result = RenderInto(chunks, Frames, RenderLength::Limit);
    EXPECT_EQ(result.frames, Frames);
    EXPECT_FALSE(result.passEnded);
    EXPECT_EQ(chunks.calls, 4);
    EXPECT_EQ(chunks.largestChunk, SongRenderChunkFrames);

    XmModule* module = LoadXm(EightRowSong());
    ASSERT_TRUE(StartOfflineRender(module, PlaybackRate));
    std::vector<int16_t> whole(2 * size_t(Frames));
    RenderOffline(whole.data(), int32_t(Frames));
    StopOfflineRender();
    FreeModule(module);
    EXPECT_EQ(chunks.pcm, whole);
}

TEST(SongRender, OnePassEndsWhereTheSongRepeatsOrAtTheLimit)
{
    constexpr int64_t Pass = SongRows * RowFrames;
    const struct {
        const char* name;
        int64_t limit;
        int64_t frames;
        bool passEnded;
    } cases[] = {
        {"the pass fits", 10 * Pass, Pass, true},
        {"the limit comes first", Pass / 2, Pass / 2, false},
    };
    for (const auto& c : cases) {
        Collected out;
        const RenderResult result = RenderInto(out, c.limit, RenderLength::OnePass);
        EXPECT_EQ(result.frames, c.frames) << c.name;
        EXPECT_EQ(int64_t(out.pcm.size() / 2), c.frames) << c.name;
        EXPECT_EQ(result.passEnded, c.passEnded) << c.name;
        EXPECT_FALSE(result.sinkStopped) << c.name;
    }
}

TEST(SongRender, SinkStopsTheRender)
{
    Collected out;
    const RenderResult result = RenderInto(out, 10 * SongRenderChunkFrames, RenderLength::Limit, 2);
    EXPECT_TRUE(result.sinkStopped);
    EXPECT_EQ(result.frames, SongRenderChunkFrames);
    EXPECT_EQ(out.calls, 2);
}

// A rate without a whole block or a gain ramp, or beyond what the player sizes its ring for,
// starts nothing (and the owner still frees the module).
TEST(SongRender, RefusesMissingModulesAndRatesOutOfRange)
{
    CSongRender none(nullptr, PlaybackRate);
    EXPECT_FALSE(none.Started());
    int calls = 0;
    const RenderResult result = none.Render(1000, RenderLength::Limit, [&calls](const int16_t*, int32_t) {
        ++calls;
        return true;
    });
    EXPECT_EQ(result.frames, 0);
    EXPECT_EQ(calls, 0);

    for (const int32_t rate : {0, -PlaybackRate, 40, MinOutputRate - 1, MaxOutputRate + 1})
        EXPECT_FALSE(CSongRender(LoadXm(EightRowSong()), rate).Started()) << rate;
    for (const int32_t rate : {MinOutputRate, MaxOutputRate}) {
        CSongRender render(LoadXm(EightRowSong()), rate);
        ASSERT_TRUE(render.Started()) << rate;
        EXPECT_EQ(outputRate, rate);
        EXPECT_GT(blockFrames, 0);
        EXPECT_GT(rampFrames, 0);
    }
}

}  // namespace
