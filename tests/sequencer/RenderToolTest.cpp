// xmrender run as a program: one pass of a song, lengths, rates, formats and errors.
#include <sndfile.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <gtest/gtest.h>
#include "SongFixture.h"

namespace {

std::string WriteSong(const XmwSong& song, const std::string& name)
{
    const std::string path = testing::TempDir() + name;
    const std::vector<uint8_t> bytes = WriteXm(song);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

int Render(const std::string& arguments)
{
    return std::system((std::string(XMRENDER_PATH) + " " + arguments + " 2>/dev/null").c_str());
}

struct Rendered {
    int64_t frames = -1;
    int rate = 0;
    bool sounds = false;
};

Rendered ReadBack(const std::string& path)
{
    Rendered result;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return result;
    result.frames = info.frames;
    result.rate = info.samplerate;
    std::vector<short> pcm(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(file, pcm.data(), info.frames);
    for (short s : pcm)
        result.sounds |= s != 0;
    sf_close(file);
    return result;
}

// At speed 6 and 125 BPM a row is 6 ticks of 882 frames.
constexpr int64_t RowFrames = 6 * 882;

TEST(SequencerRenderTool, OnePassEndsWhereThePlayRepeats)
{
    struct Case {
        const char* name;
        int rows;
        std::vector<std::pair<int, XmwCell>> cells;
        int64_t frames;
    } cases[] = {
        {"four rows", 4, {{0, {49, 1, 0, 0, 0}}}, 4 * RowFrames},
        {"rows replayed by a pattern loop belong to the pass", 16,
         {{0, {49, 1, 0, 0, 0}}, {8, {0, 0, 0, 0xE, 0x60}}, {12, {0, 0, 0, 0xE, 0x62}}}, (16 + 10) * RowFrames},
        {"a jump back ends the pass", 16, {{0, {49, 1, 0, 0, 0}}, {5, {0, 0, 0, 0xB, 0x00}}}, 6 * RowFrames},
    };
    for (const Case& c : cases) {
        XmwSong song = TestSong(1, c.rows);
        for (const auto& [row, cell] : c.cells)
            Cell(song, 0, row) = cell;
        const std::string out = testing::TempDir() + "pass.wav";
        ASSERT_EQ(Render(WriteSong(song, "pass.xm") + " -o " + out + " --pass"), 0) << c.name;
        const Rendered rendered = ReadBack(out);
        EXPECT_EQ(rendered.frames, c.frames) << c.name;
        EXPECT_TRUE(rendered.sounds) << c.name;
    }
}

TEST(SequencerRenderTool, SecondsRateAndFlac)
{
    XmwSong song = TestSong();
    Cell(song, 0, 0) = {49, 1, 0, 0, 0};
    const std::string path = WriteSong(song, "timed.xm");
    const std::string flac = testing::TempDir() + "timed.flac";
    ASSERT_EQ(Render(path + " -o " + flac + " --seconds 0.5 --rate 22050"), 0);
    const Rendered rendered = ReadBack(flac);
    EXPECT_EQ(rendered.frames, 11025);
    EXPECT_EQ(rendered.rate, 22050);
    EXPECT_TRUE(rendered.sounds);
}

TEST(SequencerRenderTool, FailuresExitNonZero)
{
    const std::string notXm = testing::TempDir() + "not.xm";
    std::ofstream(notXm) << "Extended Modular, but not quite";
    const std::string song = WriteSong(TestSong(), "ok.xm");
    const std::string out = testing::TempDir() + "x.wav";
    EXPECT_NE(Render(notXm + " -o " + out), 0) << "not an XM file";
    EXPECT_NE(Render(testing::TempDir() + "missing.xm -o " + out), 0) << "no such file";
    EXPECT_NE(Render(song + " -o /nonexistent-folder/x.wav"), 0) << "output cannot be written";
    EXPECT_NE(Render(song + " -o " + testing::TempDir() + "x.mp3"), 0) << "unknown output format";
    EXPECT_NE(Render(song + " -o " + out + " --seconds 2 --pass"), 0) << "exclusive options";
    EXPECT_NE(Render(song + " -o " + out + " --rate 100"), 0) << "rate out of range";
}

}  // namespace
