// Panning: 0 is full left (the first sample of each output frame), 255 full right, 128 both
// sides alike; checked on the voice's gains and on what an offline render puts on each side.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "tests/support/SongFixture.h"
#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"

namespace {

// At speed 6 and 125 BPM a row is 6 ticks of 882 frames at 44.1 kHz.
constexpr int32_t RowFrames = 6 * 882;

struct Sides {
    int64_t left = 0;  // sums of absolute sample values
    int64_t right = 0;
};

// Renders the song offline from its start and adds up each side over frames [from, to).
std::vector<Sides> RenderSides(const XmwSong& song, const std::vector<std::pair<int32_t, int32_t>>& spans)
{
    const std::vector<uint8_t> bytes = WriteXm(song);
    XmModule* module = LoadModuleFromMemory(bytes.data(), int32_t(bytes.size()));
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(StartOfflineRender(module, PlaybackRate));
    int32_t end = 0;
    for (const auto& span : spans)
        end = std::max(end, span.second);
    std::vector<int16_t> pcm(2 * size_t(end));
    RenderOffline(pcm.data(), end);
    StopOfflineRender();
    FreeModule(module);

    std::vector<Sides> sides;
    for (const auto& [from, to] : spans) {
        Sides s;
        for (int32_t i = from; i < to; ++i) {
            s.left += std::abs(pcm[2 * size_t(i)]);
            s.right += std::abs(pcm[2 * size_t(i) + 1]);
        }
        sides.push_back(s);
    }
    return sides;
}

TEST(Panning, GainsAndTheSideThatIsHeard)
{
    enum Heard { LeftOnly, MoreLeft, Both, MoreRight, RightOnly };
    const struct {
        uint8_t panning;
        int32_t gainLeft, gainRight;  // at voice volume 127
        Heard heard;
        const char* why;
    } cases[] = {
        {0, 127, 0, LeftOnly, "panning 0 is full left"},
        {64, 95, 31, MoreLeft, "a quarter of the way: three quarters on the left"},
        {128, 63, 63, Both, "the centre feeds both sides alike"},
        {192, 31, 95, MoreRight, "three quarters of the way: mostly right"},
        {255, 0, 127, RightOnly, "panning 255 is full right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        XmwSong song = TestSong();
        Cell(song, 0, 0) = {49, 1, 0, 0x8, c.panning};

        SongPlayer player(song);
        player.Tick();
        EXPECT_EQ(player.Voice().pan, c.panning);
        EXPECT_EQ(player.Voice().gainLeft, c.gainLeft);
        EXPECT_EQ(player.Voice().gainRight, c.gainRight);

        const Sides s = RenderSides(song, {{0, RowFrames}})[0];
        switch (c.heard) {
        case LeftOnly:
            EXPECT_GT(s.left, 0);
            EXPECT_EQ(s.right, 0);
            break;
        case MoreLeft:
            EXPECT_GT(s.left, 2 * s.right);
            EXPECT_GT(s.right, 0);
            break;
        case Both:
            EXPECT_GT(s.left, 0);
            EXPECT_EQ(s.left, s.right);
            break;
        case MoreRight:
            EXPECT_GT(s.right, 2 * s.left);
            EXPECT_GT(s.left, 0);
            break;
        case RightOnly:
            EXPECT_GT(s.right, 0);
            EXPECT_EQ(s.left, 0);
            break;
        }
    }
}

TEST(Panning, ChannelsSetHardLeftAndHardRightStayOnTheirSides)
{
    // Channel 0 is set hard left (800) and plays rows 0..3, then is silenced (volume column 10); channel 1 is set
    // hard right (8FF) and starts at row 4. Each side carries
    // exactly one channel: the right is silent while only channel 0 plays, the left once its
    // note has faded out.
    XmwSong song = TestSong(2, 16);
    Cell(song, 0, 0, 0) = {49, 1, 0, 0x8, 0x00};
    Cell(song, 0, 4, 0) = {0, 0, 0x10, 0, 0};
    Cell(song, 0, 4, 1) = {61, 1, 0, 0x8, 0xFF};
    const std::vector<Sides> sides = RenderSides(song, {{0, 4 * RowFrames}, {5 * RowFrames, 8 * RowFrames}});
    EXPECT_GT(sides[0].left, 0);
    EXPECT_EQ(sides[0].right, 0) << "channel 0 is heard only on the left";
    EXPECT_GT(sides[1].right, 0);
    EXPECT_EQ(sides[1].left, 0) << "channel 1 is heard only on the right";
}

}  // namespace
