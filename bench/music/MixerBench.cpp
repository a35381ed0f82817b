// The mixer's hot path: FillBlock with 4, 32 and 64 sounding voices, reported as multiples
// of real time at the output rate (counter xRealTime).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "music/Mixer.h"
#include "music/OfflineRender.h"

namespace {

constexpr int SampleLength = 20000;

struct BenchSample {
    std::vector<int16_t> data;
    XmSample sample{};
};

std::vector<BenchSample> MakeSamples()
{
    std::vector<BenchSample> samples(2);
    for (int k = 0; k < 2; ++k) {
        BenchSample& s = samples[k];
        // The eight extra values stay zero apart from the one at the loop's end, which is written
        // below.
        s.data.resize(SampleLength + 8);
        for (int i = 0; i < SampleLength; ++i)
            s.data[i] = int16_t(12000 * std::sin(i * (0.01 + 0.013 * k)));
        // This points into the heap buffer of data, so the buffer must not be resized afterwards.
        s.sample.data = s.data.data();
        s.sample.length = SampleLength;
        s.sample.loopStart = 1000;
        s.sample.loopLength = SampleLength - 3000;
        s.sample.loopKind = k == 0 ? LoopForward : LoopPingPong;
        s.sample.bitsPerSample = 16;
        const uint32_t end = s.sample.loopStart + s.sample.loopLength;
        // One value past the loop repeats what playback meets next, for a reader that interpolates
        // across the end. With end at 18000, the forward loop gets value 1000 and the ping-pong
        // loop value 17999.
        s.data[end] = k == 0 ? s.data[s.sample.loopStart] : s.data[end - 1];
    }
    return samples;
}

int soundingVoices = 0;
int ticks = 0;

// Like a song: every tick a few voices change their gains, which starts ramps.
void ChangeSomeGains(XmModule*)
{
    for (int i = 0; i < 3; ++i) {
        // The window moves on by three voices a tick and wraps: with 4 voices, tick 0 changes 0, 1
        // and 2, and tick 1 changes 3, 0 and 1.
        MixVoice& v = mixVoices[(ticks * 3 + i) % soundingVoices];
        // The left gain stays within 0 to 127 and the right one is its complement: 40 becomes 77
        // and 50, then 114 and 13, then 23 and 104.
        v.gainLeft = (v.gainLeft + 37) % 128;
        v.gainRight = 127 - v.gainLeft;
    }
    ++ticks;
}

void BM_FillBlock(benchmark::State& state)
{
    // Static, so the samples are built once and outlive the voices' pointers to them.
    static std::vector<BenchSample> samples = MakeSamples();
    XmModule module{};
    module.tickHandler = ChangeSomeGains;
    module.initialBpm = 125;
    module.initialSpeed = 6;
    StartOfflineRender(&module, PlaybackRate);
    soundingVoices = int(state.range(0));
    for (int i = 0; i < soundingVoices; ++i) {
        MixVoice& v = mixVoices[i];
        v.sample = &samples[i % 2].sample;
        v.samplePos = 1000 + 37 * i;
        v.playDirection = PlayForward;
        v.stepWhole = i % 3;  // 0.x, 1.x and 2.x samples per frame
        // The unsigned product wraps at 32 bits; the odd multiplier gives each voice a different
        // fraction.
        v.stepFrac = uint32_t(0x9E3779B9u * (i + 1));
        v.gainLeft = 40 + i;
        v.gainRight = 100 - i;
    }
    for (auto _ : state) {
        FillBlock();
        benchmark::DoNotOptimize(pcmRing[0]);
    }
    // The value is the seconds of audio made; kIsRate divides it by the time measured.
    state.counters["xRealTime"]
        = benchmark::Counter(double(state.iterations()) * blockFrames / outputRate, benchmark::Counter::kIsRate);
    StopOfflineRender();
}

}  // namespace

BENCHMARK(BM_FillBlock)->Arg(4)->Arg(32)->Arg(64);
BENCHMARK_MAIN();
