// xmrender run as a program: one pass of a song, lengths, rates, formats and errors.
#include <sndfile.h>
#include <sys/wait.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <gtest/gtest.h>
#include "tests/support/SanitizerBuild.h"
#include "tests/support/SongFixture.h"

namespace {

// Tests the command-line renderer from outside, through its exit code, its messages and the files
// it leaves. A song built in memory is written to the temporary folder, a shell command runs the
// program on it, and the resulting audio is read back with libsndfile to check length, rate and
// whether there is any sound. Failing runs go through a second helper that also captures standard
// error. File names are reused between cases, so a test has to check the exit status or remove the
// old output before it trusts what it finds on disk.
std::string WriteSong(const XmwSong& song, const std::string& name)
{
    const std::string path = testing::TempDir() + name;
    const std::vector<uint8_t> bytes = WriteXm(song);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Returns the raw status of std::system: 0 means the program ran and succeeded, but any other
// value is not the exit code itself. The arguments go to the shell unquoted, so a path with a
// space would be split.
int Render(const std::string& arguments)
{
    return std::system((std::string(XMRENDER_PATH) + " " + arguments + " 2>/dev/null").c_str());
}

// The defaults describe a file that could not be opened; -1 frames keeps that apart from a valid
// file with no audio.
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
    // Sized in samples, while sf_readf_short counts frames: a stereo file needs two entries per
    // frame.
    std::vector<short> pcm(size_t(info.frames) * size_t(info.channels));
    sf_readf_short(file, pcm.data(), info.frames);
    for (short s : pcm)
        result.sounds |= s != 0;
    sf_close(file);
    return result;
}

// At speed 6 and 125 BPM a row is 6 ticks of 882 frames.
constexpr int64_t RowFrames = 6 * 882;

// A pass runs until playback would repeat itself, not simply to the last row, and the length has
// to match to the frame, with no tail added.
TEST(SequencerRenderTool, OnePassEndsWhereThePlayRepeats)
{
    struct Case {
        const char* name;
        int rows;
        std::vector<std::pair<int, XmwCell>> cells;
        // For the loop case, E60 marks row 8 and E62 on row 12 sends playback back twice: rows 8
        // to 12 are 5 rows, so 10 are added to the 16. For the jump, rows 0 to 5 are heard, which
        // makes 6.
        int64_t frames;
    } cases[] = {
        {"four rows", 4, {{0, {49, 1, 0, 0, 0}}}, 4 * RowFrames},
        {"rows replayed by a pattern loop belong to the pass",
         16,
         {{0, {49, 1, 0, 0, 0}}, {8, {0, 0, 0, 0xE, 0x60}}, {12, {0, 0, 0, 0xE, 0x62}}},
         (16 + 10) * RowFrames},
        {"a jump back ends the pass", 16, {{0, {49, 1, 0, 0, 0}}, {5, {0, 0, 0, 0xB, 0x00}}}, 6 * RowFrames},
    };
    for (const Case& c : cases) {
        XmwSong song = TestSong(1, c.rows);
        for (const auto& [row, cell] : c.cells)
            Cell(song, 0, row) = cell;
        const std::string out = testing::TempDir() + "pass.wav";
        // Must stop the test on failure, since pass.wav from the case before would otherwise be
        // read as this one's result.
        ASSERT_EQ(Render(WriteSong(song, "pass.xm") + " -o " + out + " --pass"), 0) << c.name;
        const Rendered rendered = ReadBack(out);
        EXPECT_EQ(rendered.frames, c.frames) << c.name;
        EXPECT_TRUE(rendered.sounds) << c.name;
    }
}

// The format follows from the ending of the output name. Half a second at 22050 Hz is 11025
// frames, so a rate that was ignored would show in the length as well.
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

// A bare output name has no folder part: the file goes to the working folder.
TEST(SequencerRenderTool, BareOutputNameIsWrittenInTheWorkingFolder)
{
    std::string folder = testing::TempDir() + "xmrender-bare-XXXXXX";
    // mkdtemp replaces the X characters in place, so folder holds the real name from here on.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::string song = WriteSong(TestSong(), "bare.xm");
    // The cd happens in the shell and leaves the test's own working folder alone. The paths of the
    // program and the song have to be absolute, because they are looked up after it.
    const int status = std::system(
        ("cd " + folder + " && " + std::string(XMRENDER_PATH) + " " + song + " -o out.wav --seconds 0.1").c_str());
    EXPECT_EQ(status, 0);
    // 0.1 s at the default 44100 Hz. The song has no notes, so the length is all there is to
    // check.
    EXPECT_EQ(ReadBack(folder + "/out.wav").frames, 4410);
    std::filesystem::remove_all(folder);
}

// Runs xmrender after a shell prefix (limits for the run) and returns its exit code and what
// it printed on standard error.
std::pair<int, std::string> RenderFailing(const std::string& prefix, const std::string& arguments)
{
    // One file for all runs; the shell's redirection empties it each time.
    const std::string messagePath = testing::TempDir() + "xmrender-message.txt";
    const int status
        = std::system((prefix + std::string(XMRENDER_PATH) + " " + arguments + " 2>" + messagePath).c_str());
    std::ifstream in(messagePath);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A run ended by a signal becomes -1, so a crash cannot pass for the expected exit code 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, message};
}

TEST(SequencerRenderTool, BadInputGetsAMessageAndExitCodeOne)
{
    const std::string dir = testing::TempDir();
    const std::string song = WriteSong(TestSong(), "ok.xm");
    const std::string notXm = dir + "not.xm";
    // Begins much like the header text of an XM file, so a check of the first few letters would
    // not be enough to refuse it.
    std::ofstream(notXm) << "Extended Modular, but not quite";
    const std::string huge = dir + "huge.xm";
    // resize_file needs an existing file, so an empty one is made first.
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, (std::uintmax_t(256) << 20) + 1);  // sparse: nothing is written
    const std::string folderNamedWav = dir + "folder.wav";
    // The name has a valid ending, so the run gets past the format check and fails on opening the
    // output.
    std::filesystem::create_directories(folderNamedWav);
    const std::string out = dir + "bad-input.wav";
    // A file-size limit makes every write past 8 KiB fail; the signal it would raise is ignored.
    const std::string fileSizeLimit = "trap '' XFSZ; ulimit -f 16; ";
    // Should the reader not stop, it runs out of memory here instead of the machine's (the
    // address sanitizer needs more address space than this).
    const std::string memoryLimit = SanitizedForAddresses ? "" : "ulimit -v 2097152; ";

    const struct {
        // The prefix ends in "; " so that its limits apply to the shell that then starts the
        // program. The message is a part of the text to look for, not the whole. 24347 s is where
        // a WAV file reaches 4 GiB: 44100 frames of 4 bytes make 176400 bytes a second.
        std::string prefix, arguments, message;
        const char* why;
    } cases[] = {
        {"", notXm + " -o " + out, "is not a playable XM file", "not an XM file"},
        {"", dir + "missing.xm -o " + out, "cannot read " + dir + "missing.xm: No such file", "no such file"},
        {"", dir + " -o " + out, "is a folder", "a folder for a song"},
        {"", "/proc/self/mem -o " + out, "cannot read /proc/self/mem: Input/output error",
         "a file that cannot be read"},
        {"", huge + " -o " + out, "too large to be a song", "a file larger than any song, refused before it is read"},
        {memoryLimit, "/dev/zero -o " + out, "too large to be a song", "a file of unknown size that never ends"},
        {"", song + " -o /nonexistent-folder/x.wav", "there is no folder /nonexistent-folder",
         "output in a missing folder"},
        {"", song + " -o " + folderNamedWav, "cannot write " + folderNamedWav, "an output that cannot be written"},
        {fileSizeLimit, song + " -o " + out + " --seconds 5", "File too large", "a write error part-way"},
        {"", song + " -o " + dir + "x.mp3", "must end in .wav or .flac", "unknown output format"},
        {"", song + " -o " + out + " --seconds 30000", "a WAV file holds at most 24347 s", "too long for a WAV file"},
        {"", song + " -o " + out + " --seconds -1", "above 0 and at most 86400, not -1", "a negative length"},
        {"", song + " -o " + out + " --seconds nan", "not nan", "a length that is not a number"},
        {"", song + " -o " + out + " --seconds 2 --pass", "excludes", "exclusive options"},
        {"", song + " -o " + out + " --rate 100", "--rate", "rate out of range"},
    };
    for (const auto& c : cases) {
        // Clears what an earlier case or run may have left, so that a file found below was made by
        // this one; removing a file that is not there is no error.
        std::filesystem::remove(out);
        const auto [exitCode, message] = RenderFailing(c.prefix, c.arguments);
        EXPECT_EQ(exitCode, 1) << c.why;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.why << ": " << message;
        // Matters most for the write error part-way, where output had already been started and has
        // to be taken away again.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.why << ": no output, not even a cut-off one";
    }
}

}  // namespace
