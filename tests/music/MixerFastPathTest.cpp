// The mixer's fast paths (silent voices advanced without arithmetic, across any number of loop
// points at once; the SSE2 and AVX2 kernel sets, four and eight frames at a time; short loops
// mixed along their tables) must give exactly what the plain kernel set gives mixing segment by
// segment, compared directly. The golden hashes below are the plain way's output; they hold for
// x86-64 builds without FMA contraction. A build with only the plain set (the web, processors
// other than x86-64) skips the comparisons of kernel sets: there is no other set to compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/MusicTestSupport.h"
#include "music/MixKernels.h"
#include "music/Mixer.h"
#include "music/OfflineRender.h"
#include "tools/xmwriter/XmWriter.h"

namespace {

uint64_t Fnv1a(uint64_t hash, const void* data, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 0x100000001b3ull;
    return hash;
}
constexpr uint64_t FnvStart = 0xcbf29ce484222325ull;

bool GoldenHashesApply()
{
#if defined(__x86_64__) && !defined(__FMA__)
    return true;
#else
    return false;
#endif
}

// The kernel sets besides the plain one that this build has and the processor runs; each must
// give what the plain set gives.
std::vector<const MixKernelSet*> WiderKernelSets()
{
    std::vector<const MixKernelSet*> sets = AvailableMixKernels();
    sets.erase(std::remove(sets.begin(), sets.end(), &MixKernelsPlain), sets.end());
    return sets;
}

constexpr const char* OnlyThePlainSet = "this build has only the plain kernel set: there is no other set to compare";

struct RestoreMixKernels {
    const MixKernelSet* saved = mixKernels;
    ~RestoreMixKernels() { mixKernels = saved; }
};

struct RestoreLoopTables {
    const bool saved = mixerUsesLoopTables;
    ~RestoreLoopTables() { mixerUsesLoopTables = saved; }
};

class MixerFastPathTest : public OfflineMixerTest { };

std::vector<int16_t> Noise(uint32_t length, std::mt19937& rng)
{
    std::vector<int16_t> pcm(length);
    for (auto& s : pcm)
        s = int16_t(rng());
    return pcm;
}

TEST_F(MixerFastPathTest, SilentVoiceMovesExactlyLikeASoundingOne)
{
    // A voice at gain 0 is only stepped; after every call its position, direction and end must
    // match a voice that is heard, across loop points and over many segments.
    std::mt19937 rng(4242);
    struct Case {
        uint8_t kind;
        uint32_t length, loopStart, loopLength;
        int32_t stepWhole;
        uint32_t stepFrac;
        int32_t frames;
        const char* why;
        uint32_t startFraction = 0xABCDEF01;
        int32_t firstCall = 0;  // frames of the first call; 0: pieces of random lengths
    } cases[] = {
        {LoopForward, 300, 100, 200, 1, 0x12345678, 5000, "many forward wraps"},
        {LoopForward, 50, 0, 1, 7, 0xFFFFFFFF, 333, "steps far longer than the loop"},
        {LoopPingPong, 300, 10, 57, 0, 0x9E3779B9, 4001, "ping-pong at a slow step, odd frame count"},
        {LoopPingPong, 64, 0, 64, 3, 0x80000000, 999, "ping-pong over the whole sample"},
        {LoopNone, 1000, 0, 1000, 2, 0x40000000, 700, "a one-shot that ends mid-call"},
        {LoopForward, 200, 50, 150, 0, 0, 100, "a voice standing still"},
        // From sample 3 at step 1 a call of 997 frames ends exactly at the sample's end, where
        // the voice stops in that call.
        {LoopNone, 1000, 0, 1000, 1, 0, 1200, "a one-shot whose call ends exactly at its end", 0, 997},
    };
    for (const Case& c : cases) {
        TestSample ts(Noise(c.length, rng), c.kind, c.loopStart, c.loopLength);
        MixVoice voices[2] = {};  // silent, heard
        for (int heard = 0; heard < 2; ++heard) {
            MixVoice& v = voices[heard];
            v.sample = &ts.sample;
            v.samplePos = int32_t(c.loopStart + 3);
            v.samplePosFrac = c.startFraction;
            v.stepWhole = c.stepWhole;
            v.stepFrac = c.stepFrac;
            v.playDirection = PlayForward;
            v.gainLeft = v.rampGoalLeft = heard ? 200 : 0;
            v.gainRight = v.rampGoalRight = heard ? 55 : 0;
            v.appliedLeft = v.gainLeft * 256;
            v.appliedRight = v.gainRight * 256;
        }
        std::vector<float> out(2 * size_t(c.frames));
        for (int32_t done = 0; done < c.frames;) {
            const int32_t n
                = done == 0 && c.firstCall ? c.firstCall : std::min<int32_t>(c.frames - done, 1 + int32_t(rng() % 300));
            for (int heard = 0; heard < 2; ++heard) {
                mixVoices[0] = voices[heard];
                MixVoices(out.data() + 2 * done, n);
                voices[heard] = mixVoices[0];
                if (!heard) {
                    for (int32_t i = 0; i < 2 * n; ++i)
                        ASSERT_EQ(out[size_t(2 * done + i)], 0.0f) << c.why;
                }
            }
            done += n;
            ASSERT_EQ(voices[0].sample, voices[1].sample) << c.why << ", after frame " << done;
            ASSERT_EQ(voices[0].samplePos, voices[1].samplePos) << c.why << ", after frame " << done;
            ASSERT_EQ(voices[0].samplePosFrac, voices[1].samplePosFrac) << c.why << ", after frame " << done;
            ASSERT_EQ(voices[0].playDirection, voices[1].playDirection) << c.why << ", after frame " << done;
        }
    }
}

// Up to eight voices at a time in every state the sequencer leaves them in (settled, ramping,
// silent, fading out, settled with a fractional applied gain), mixed in pieces of odd and even
// lengths with gain changes between the pieces: the bytes of every trial's output and of the
// voices' states after it.
std::vector<uint8_t> MixRandomVoices()
{
    std::mt19937 rng(777);
    const uint8_t kinds[] = {LoopNone, LoopForward, LoopPingPong};
    std::vector<uint8_t> bytes;
    const auto keep = [&](const void* data, size_t size) {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<TestSample> samples;
        samples.reserve(8);
        memset(static_cast<void*>(mixVoices), 0, sizeof mixVoices);
        const int voices = 1 + int(rng() % 8);
        for (int k = 0; k < voices; ++k) {
            const uint32_t longest = rng() % 2 ? 300 : 5000;
            const uint32_t length = 1 + rng() % longest;
            const uint8_t kind = kinds[rng() % 3];
            const uint32_t loopStart = rng() % length;
            const uint32_t loopLength = 1 + rng() % (length - loopStart);
            samples.emplace_back(Noise(length, rng), kind, loopStart, loopLength);
            const XmSample& s = samples.back().sample;
            MixVoice& v = mixVoices[(k * 7 + rng() % 7) % MixedVoiceCount];
            if (v.sample)
                continue;
            v.sample = &samples.back().sample;
            v.samplePos = int32_t(rng() % length);
            v.samplePosFrac = uint32_t(rng());
            v.stepWhole = int32_t(rng() % 4);
            v.stepFrac = uint32_t(rng());
            v.playDirection = PlayForward;
            if (kind == LoopPingPong && rng() % 2) {
                v.playDirection = 2;
                v.samplePos = int32_t(s.loopStart + rng() % s.loopLength);
            }
            auto gain = [&] { return rng() % 3 == 0 ? 0 : int32_t(rng() % 256); };
            v.gainLeft = gain();
            v.gainRight = gain();
            switch (rng() % 5) {
            case 0: v.gainLeft = v.gainRight = 0; break;  // silent
            case 1:
                v.appliedLeft = v.gainLeft * 256;
                v.appliedRight = v.gainRight * 256;
                break;  // settled
            case 2:     // settled, with fractions left over from a cut ramp
                v.appliedLeft = v.gainLeft * 256 + int32_t(rng() % 256);
                v.appliedRight = v.gainRight * 256 + int32_t(rng() % 256);
                break;
            case 3:
                v.gainLeft = v.gainRight = 0;
                v.appliedLeft = int32_t(rng() % 65536);
                break;  // fading out
            default:
                v.appliedLeft = int32_t(rng() % 65536);
                v.appliedRight = int32_t(rng() % 65536);
                break;
            }
        }
        const int32_t frames = int32_t(rng() % 3000);
        std::vector<float> out(2 * size_t(frames));
        for (int32_t done = 0; done < frames;) {
            const uint32_t longest = rng() % 2 ? 5 : 900;
            const int32_t n = std::min<int32_t>(frames - done, 1 + int32_t(rng() % longest));
            MixVoices(out.data() + 2 * done, n);
            done += n;
            for (int i = 0; i < MixedVoiceCount; ++i)
                if (mixVoices[i].sample && rng() % 8 == 0)
                    mixVoices[i].gainLeft = rng() % 2 ? 0 : int32_t(rng() % 256);
        }
        keep(out.data(), out.size() * sizeof(float));
        for (const MixVoice& v : mixVoices) {
            const int32_t state[] = {v.sample != nullptr, v.samplePos,    int32_t(v.samplePosFrac), v.playDirection,
                                     v.appliedLeft,       v.appliedRight, v.rampRemaining};
            keep(state, sizeof state);
        }
    }
    return bytes;
}

TEST_F(MixerFastPathTest, RandomVoicesMixAsThePlainSetDoes)
{
    RestoreMixKernels restore;
    mixKernels = &MixKernelsPlain;
    const std::vector<uint8_t> plain = MixRandomVoices();
    // The trials include ping-pong loops near the sample's start that one step overshoots, so that
    // the voice bounces off both ends.
    if (GoldenHashesApply()) {
        EXPECT_EQ(Fnv1a(FnvStart, plain.data(), plain.size()), 0xd1d5fbd8df936cc2ull);
    }
    if (WiderKernelSets().empty())
        GTEST_SKIP() << OnlyThePlainSet;
    for (const MixKernelSet* set : WiderKernelSets()) {
        mixKernels = set;
        EXPECT_TRUE(MixRandomVoices() == plain) << set->name;
    }
}

// A voice on a short loop, forward or ping-pong, at steps below, at and above 1, entering the loop
// from before it, with frames landing exactly on loop points.
struct ShortLoopCase {
    uint8_t kind;
    uint32_t loopStart, loopLength;
    int32_t stepWhole;
    uint32_t stepFrac;
    int32_t direction;
    const char* why;
    uint32_t startBefore = 0;  // samples before the loop the voice starts; 0: inside it
    uint32_t startFraction = 0x89ABCDEF;
};

const ShortLoopCase shortLoopCases[] = {
    {LoopForward, 20, 16, 0, 0x6A09E667, PlayForward, "forward, 16 samples, step 0.41"},
    {LoopForward, 0, 32, 1, 0, PlayForward, "forward from the sample's start, step 1 exactly"},
    {LoopForward, 7, 64, 1, 0x9E3779B9, PlayForward, "forward, 64 samples, step 1.62"},
    {LoopForward, 3, 16, 2, 0, PlayForward, "forward, 16 samples, step 2: a pass in eight frames exactly"},
    {LoopForward, 4, 16, 1, 0, PlayForward, "forward, 16 samples, step 1 from a whole sample: frames on loop points", 0,
     0},
    {LoopForward, 3, 16, 3, 0x3C6EF372, PlayForward, "forward, 16 samples, step 3.24"},
    {LoopForward, 5, 5, 2, 0x12345678, PlayForward, "a loop shorter than one step"},
    {LoopForward, 40, 128, 1, 0x20000000, PlayForward, "forward, 128 samples, step 1.13: a pass in 114 frames"},
    {LoopForward, 300, 1000, 9, 0x0F0F0F0F, PlayForward, "forward, 1000 samples, entered from before", 250},
    {LoopForward, 1, 1024, 127, 0xFFFFFFFF, PlayForward, "the longest tabled loop at the largest step it takes"},
    {LoopPingPong, 20, 16, 0, 0x6A09E667, PlayForward, "ping-pong, 16 samples, step 0.41"},
    {LoopPingPong, 0, 32, 1, 0, PlayForward, "ping-pong from the sample's start, step 1 exactly"},
    {LoopPingPong, 0, 16, 2, 0xBB67AE85, PlayBackward, "ping-pong at the sample's start, going back, step 2.73"},
    {LoopPingPong, 6, 24, 2, 0, PlayForward, "ping-pong, 24 samples, step 2 from a whole sample: frames on loop points",
     0, 0},
    {LoopPingPong, 9, 128, 6, 0x510E527F, PlayForward, "ping-pong, 128 samples, step 6.32"},
    {LoopPingPong, 1, 3, 1, 0x80000000, PlayBackward, "ping-pong over fewer samples than one step"},
    {LoopPingPong, 30, 100, 0, 0xF0000000, PlayBackward, "ping-pong, 100 samples, step 0.94: a pass in 107 frames"},
    {LoopPingPong, 64, 512, 0, 0x7FFFFFFF, PlayForward, "the longest tabled ping-pong loop, entered from before", 60},
};

// A way of mixing: a kernel set, along the loops' tables or segment by segment.
struct MixWay {
    const MixKernelSet* set;
    bool tabled;
};

// Every set wider than the plain one, with and without the loops' tables.
std::vector<MixWay> WiderWays()
{
    std::vector<MixWay> ways;
    for (const MixKernelSet* set : WiderKernelSets())
        ways.insert(ways.end(), {{set, false}, {set, true}});
    return ways;
}

// Mixes each short-loop case's voice for 6000 frames in pieces, through ramps (up, down to
// silence and cut by the end of a call; rounded at each loop point on the way), the plain way
// (the plain set, segment by segment) and each of the given ways, with the same pieces and gain
// changes; they must give the same samples, positions, directions and applied gains.
void CompareShortLoopMixes(const std::vector<MixWay>& ways)
{
    std::mt19937 rng(2024);
    RestoreMixKernels restoreKernels;
    RestoreLoopTables restoreTables;
    for (const ShortLoopCase& c : shortLoopCases) {
        TestSample ts(Noise(c.loopStart + c.loopLength + 11, rng), c.kind, c.loopStart, c.loopLength);
        const uint32_t seed = rng();
        const auto mix = [&](std::vector<float>& out) {
            std::mt19937 pieces(seed);
            MixVoice& v = mixVoices[0];
            v = MixVoice{};
            v.sample = &ts.sample;
            v.samplePos = int32_t(c.startBefore ? c.loopStart - c.startBefore : c.loopStart + c.loopLength / 2);
            v.samplePosFrac = c.startFraction;
            v.stepWhole = c.stepWhole;
            v.stepFrac = c.stepFrac;
            v.playDirection = c.direction;
            v.gainLeft = v.rampGoalLeft = 180;
            v.gainRight = v.rampGoalRight = 75;
            v.appliedLeft = v.gainLeft * 256;
            v.appliedRight = v.gainRight * 256;
            constexpr int32_t Frames = 6000;
            out.assign(2 * size_t(Frames), 0.0f);
            for (int32_t done = 0; done < Frames;) {
                const int32_t n = std::min<int32_t>(Frames - done, 1 + int32_t(pieces() % 700));
                MixVoices(out.data() + 2 * done, n);
                done += n;
                switch (pieces() % 7) {
                case 0: v.gainLeft = int32_t(pieces() % 256); break;  // a ramp, then settled again
                case 1: v.appliedRight += 77; break;                  // a fraction of a cut ramp: mixed the plain way
                case 2: v.appliedRight = v.gainRight * 256; break;
                case 3:  // a ramp down to silence, or back up from it
                    v.gainLeft = v.gainRight = v.gainRight ? 0 : 75;
                    break;
                default: break;
                }
            }
            return v;
        };
        mixKernels = &MixKernelsPlain;
        mixerUsesLoopTables = false;
        std::vector<float> plainOut, out;
        const MixVoice plainEnd = mix(plainOut);
        for (const MixWay& way : ways) {
            mixKernels = way.set;
            mixerUsesLoopTables = way.tabled;
            const MixVoice end = mix(out);
            const std::string name = std::string(" (") + way.set->name + (way.tabled ? ", tabled)" : ")");
            EXPECT_EQ(memcmp(plainOut.data(), out.data(), out.size() * sizeof(float)), 0) << c.why << name;
            EXPECT_EQ(end.sample, plainEnd.sample) << c.why << name;
            EXPECT_EQ(end.samplePos, plainEnd.samplePos) << c.why << name;
            EXPECT_EQ(end.samplePosFrac, plainEnd.samplePosFrac) << c.why << name;
            EXPECT_EQ(end.playDirection, plainEnd.playDirection) << c.why << name;
            EXPECT_EQ(end.appliedLeft, plainEnd.appliedLeft) << c.why << name;
            EXPECT_EQ(end.appliedRight, plainEnd.appliedRight) << c.why << name;
        }
    }
}

// Every way of mixing a short loop against the plain way, mixing segment by segment: along the
// loops' tables with the plain set; every other set with and without them.
TEST_F(MixerFastPathTest, ShortLoopsMixAsSegmentBySegment)
{
    CompareShortLoopMixes({{&MixKernelsPlain, true}});
}

TEST_F(MixerFastPathTest, ShortLoopsMixAlikeInEveryKernelSet)
{
    if (WiderKernelSets().empty())
        GTEST_SKIP() << OnlyThePlainSet;
    CompareShortLoopMixes(WiderWays());
}

TEST_F(MixerFastPathTest, ReadsStayInsideTheSpareSamples)
{
    // Sample data and a forward loop's table keep SpareSamples after their last sample; at steps
    // up to two the eight-frame loops read 16 bytes from a frame's sample on. Voices run to the very end
    // of buffers allocated to exactly that size, at the largest steps read that way and around
    // them, and at a small step (whole blocks of eight frames on the last entry), so that the
    // address sanitizer catches a read past them.
    constexpr uint32_t Length = 96;
    const uint64_t steps[] = {(uint64_t(2) << 32) - 1, uint64_t(2) << 32, (uint64_t(2) << 32) + 1,
                              uint64_t(1) << 32,       0x7FFFFFFF,        0x01000000};
    std::mt19937 rng(31);
    RestoreMixKernels restore;
    for (const MixKernelSet* set : AvailableMixKernels()) {
        mixKernels = set;
        for (const uint8_t kind : {LoopNone, LoopForward, LoopPingPong}) {
            for (const uint64_t step : steps) {
                std::unique_ptr<int16_t[]> data(new int16_t[Length + SpareSamples]());
                for (uint32_t i = 0; i < Length; ++i)
                    data[i] = int16_t(rng());
                XmSample s{};
                s.data = data.get();
                s.length = Length;
                s.bitsPerSample = 16;
                s.loopKind = kind;
                s.loopStart = kind == LoopNone ? 0 : Length - 40;
                s.loopLength = kind == LoopNone ? Length : 40;
                WriteGuardSample(s);
                AttachLoopTable(s);
                ASSERT_EQ(s.loopTableLength != 0, kind != LoopNone);
                MixVoice& v = mixVoices[0];
                v = MixVoice{};
                v.sample = &s;
                v.samplePos = int32_t(Length - 50);
                v.samplePosFrac = 0xFFFFFFFF;
                v.stepWhole = int32_t(step >> 32);
                v.stepFrac = uint32_t(step);
                v.playDirection = PlayForward;
                v.gainLeft = v.gainRight = 200;
                v.appliedLeft = v.appliedRight = 200 * 256;
                std::vector<float> out(2 * 20000);
                MixVoices(out.data(), 20000);
                EXPECT_EQ(v.sample == nullptr, kind == LoopNone) << "a sample without a loop ends";
                v.sample = nullptr;
                FreeLoopTable(s);
            }
        }
    }
}

// The kernel sets this processor runs, widest first, asked of the processor itself: the SSE2 and
// AVX2 sets are built for x86-64 (every x86-64 processor has SSE2), the plain set everywhere.
std::vector<std::string> KernelSetsTheProcessorRuns()
{
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return {"avx2", "sse2", "plain"};
    return {"sse2", "plain"};
#else
    return {"plain"};
#endif
}

// The mixer mixes with the widest set the processor runs, from start-up (the tests that choose
// another set put it back).
TEST(MixKernelChoice, TheMixerUsesTheWidestSetTheProcessorRuns)
{
    const std::vector<std::string> expected = KernelSetsTheProcessorRuns();
    std::vector<std::string> available;
    for (const MixKernelSet* set : AvailableMixKernels())
        available.push_back(set->name);
    EXPECT_EQ(available, expected);
    EXPECT_EQ(FastestMixKernels().name, expected.front());
    ASSERT_NE(mixKernels, nullptr);
    EXPECT_EQ(mixKernels->name, expected.front());
}

TEST(MixerFastPathClip, EveryLaneRoundsAndClampsAlike)
{
    // Each value at every place of a buffer longer than a sixteen-wide and an eight-wide step,
    // so that the wide loops of every kernel set and their tails all convert it.
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), -32768},
        {std::numeric_limits<float>::infinity(), 32767},
        {-std::numeric_limits<float>::infinity(), -32768},
        {-0.0f, 0},
        {0.5f, 0},
        {1.5f, 2},
        {-1.5f, -2},
        {32767.49f, 32767},
        {-32768.49f, -32768},
        {65535.5f, 32767},
        {-1e9f, -32768},
    };
    constexpr int32_t Frames = 13;
    RestoreMixKernels restore;
    for (const MixKernelSet* set : AvailableMixKernels()) {
        mixKernels = set;
        for (const auto& c : cases) {
            for (int32_t at = 0; at < 2 * Frames; ++at) {
                std::vector<float> in(2 * Frames, 1.0f);
                in[size_t(at)] = c.in;
                std::vector<int16_t> out(2 * Frames, 0);
                ClipToPcm16(out.data(), in.data(), Frames);
                for (int32_t i = 0; i < 2 * Frames; ++i)
                    ASSERT_EQ(out[size_t(i)], i == at ? c.out : 1) << c.in << " at " << at << " (" << set->name << ")";
            }
        }
    }
}

// Eight channels, a note on every channel every other row (so channels move to their twin
// voices while the old note fades), 8- and 16-bit samples with forward and ping-pong loops,
// volume slides and panning.
std::vector<uint8_t> DenseSong()
{
    constexpr int Channels = 8;
    XmwSong song;
    song.channels = Channels;
    song.orders = {0};
    XmwPattern pattern;
    for (int row = 0; row < pattern.rows; ++row) {
        for (int c = 0; c < Channels; ++c) {
            XmwCell& cell = pattern.at(row, c, Channels);
            if ((row + c) % 2 == 0) {
                cell = XmwCell{uint8_t(30 + (row * 7 + c * 5) % 40), uint8_t(1 + c % 3), uint8_t(0x20 + row % 32), 0x8,
                               uint8_t(row * 37 + c * 11)};
            } else {
                cell.effect = 0xA;  // volume slide down
                cell.param = 0x03;
            }
        }
    }
    song.patterns.push_back(pattern);
    std::mt19937 rng(99);
    const uint8_t loopTypes[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        XmwSample s;
        s.pcm = Noise(700 + 300 * uint32_t(i), rng);
        s.sixteenBit = i != 1;
        s.loopType = loopTypes[i];
        s.loopStart = 100;
        s.loopLength = uint32_t(s.pcm.size()) - 100;
        XmwInstrument ins;
        ins.samples.push_back(s);
        song.instruments.push_back(ins);
    }
    return WriteXm(song);
}

// Four seconds of the dense song at rate frames per second; the song must be heard.
std::vector<int16_t> RenderDenseSong(int32_t rate)
{
    constexpr int32_t Seconds = 4;
    XmModule* module = LoadXm(DenseSong());
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(StartOfflineRender(module, rate));
    std::vector<int16_t> pcm(2 * size_t(rate) * Seconds);
    RenderOffline(pcm.data(), rate * Seconds);
    StopOfflineRender();
    FreeModule(module);
    EXPECT_GT(*std::max_element(pcm.begin(), pcm.end()), 1000);
    return pcm;
}

// Renders the dense song the plain way (the plain set, without the loop tables), checks it
// against the golden render, and renders it each of the given ways, which must give it sample
// for sample: at the device's rate and at another, where the tick lengths, the pitch steps and
// the gain ramps all scale with it.
void CompareDenseSongRenders(const std::vector<MixWay>& ways)
{
    RestoreMixKernels restoreKernels;
    RestoreLoopTables restoreTables;
    const struct {
        int32_t rate;
        uint64_t golden;
    } renders[] = {
        {PlaybackRate, 0xa9a865cfd1e040d4ull},
        {48000, 0xc90fbddd3382dc16ull},
    };
    for (const auto& r : renders) {
        mixKernels = &MixKernelsPlain;
        mixerUsesLoopTables = false;
        const std::vector<int16_t> plain = RenderDenseSong(r.rate);
        if (GoldenHashesApply()) {
            EXPECT_EQ(Fnv1a(FnvStart, plain.data(), plain.size() * sizeof(int16_t)), r.golden) << r.rate << " Hz";
        }
        for (const MixWay& way : ways) {
            mixKernels = way.set;
            mixerUsesLoopTables = way.tabled;
            EXPECT_TRUE(RenderDenseSong(r.rate) == plain)
                << r.rate << " Hz, " << way.set->name << (way.tabled ? ", tabled" : "");
        }
    }
}

TEST(MixerFastPathSong, DenseSongRendersGoldenWithAndWithoutTables)
{
    CompareDenseSongRenders({{&MixKernelsPlain, true}});
}

TEST(MixerFastPathSong, DenseSongRendersAlikeInEveryKernelSet)
{
    if (WiderKernelSets().empty())
        GTEST_SKIP() << OnlyThePlainSet;
    CompareDenseSongRenders(WiderWays());
}

}  // namespace
