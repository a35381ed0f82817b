#include "bench/player/ChiptuneSong.h"

#include "bench/player/SongMaking.h"

namespace {

constexpr int Channels = 8;
constexpr int Rows = 64;
constexpr int PatternCount = 4;
constexpr int OrderRepeats = 2;  // 8 orders of 64 rows at speed 6, 125 BPM: about 61 s

constexpr uint8_t EffectArpeggio = 0x0, EffectPortaUp = 0x1, EffectPortaDown = 0x2, EffectTonePorta = 0x3;
constexpr uint8_t EffectVibrato = 0x4;
constexpr uint8_t VolumeSet = 0x10;
constexpr uint8_t LowestNote = 37;  // C-3
constexpr uint32_t NoteSpan = 49;   // up to C-7

constexpr uint32_t Seed = 0xc41b7a0e;
constexpr double WavePeak = 16000.0;

// One cycle of a waveform in length frames: square, saw, triangle or a bright sine.
enum class Shape { Square, Saw, Triangle, Sine };

std::vector<int16_t> Cycle(int length, Shape shape)
{
    if (shape == Shape::Sine)
        return HarmonicWave(length, 1.0, 0.7, Overtones{2, 3}, WavePeak);
    std::vector<int16_t> pcm;
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / length;  // 0 .. 1 over the cycle
        double v = 0.0;
        switch (shape) {
        case Shape::Square: v = t < 0.5 ? 1.0 : -1.0; break;
        case Shape::Saw: v = 2.0 * t - 1.0; break;
        default: v = t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t; break;
        }
        pcm.push_back(int16_t(WavePeak * v));
    }
    return pcm;
}

// A whole-sample loop of length frames, tuned so that a cycle sounds at the note played (a
// 32-frame cycle does at relative note 0; a ping-pong loop's cycle is twice its length).
XmwInstrument Wave(const char* name, int length, Shape shape, bool sixteenBit, uint8_t loopType, bool envelope)
{
    XmwSample sample = Looped(Cycle(length, shape), sixteenBit, loopType, 0);
    int octaves = 0;
    for (int frames = loopType == PingPongLoop ? 2 * length : length; frames > 32; frames /= 2)
        ++octaves;
    for (int frames = loopType == PingPongLoop ? 2 * length : length; frames < 32; frames *= 2)
        --octaves;
    sample.relativeNote = int8_t(12 * octaves);
    XmwInstrument ins = Instrument(name, sample);
    if (envelope) {
        // A pluck: a fast attack, a decay to a sustained level, a fade after key off.
        ins.volume.points = {{0, 64}, {4, 48}, {16, 32}, {40, 24}};
        ins.volume.sustain = 3;
        ins.volume.flags = EnvelopeOn | EnvelopeSustain;
        ins.fadeout = 1024;
    }
    return ins;
}

std::vector<XmwInstrument> MakeInstruments()
{
    std::vector<XmwInstrument> list;
    list.push_back(Wave("square16", 16, Shape::Square, false, ForwardLoop, false));
    list.push_back(Wave("saw32", 32, Shape::Saw, true, ForwardLoop, true));
    list.push_back(Wave("sine64", 64, Shape::Sine, true, ForwardLoop, false));
    list.push_back(Wave("square128", 128, Shape::Square, false, ForwardLoop, true));
    list.push_back(Wave("ramp16", 16, Shape::Saw, true, PingPongLoop, false));
    list.push_back(Wave("tri32", 32, Shape::Triangle, false, PingPongLoop, true));
    list.push_back(Wave("saw64", 64, Shape::Saw, false, PingPongLoop, false));
    list.push_back(Wave("sine128", 128, Shape::Sine, true, PingPongLoop, true));
    return list;
}

// Each channel plays a note every other row or so, with an effect on most rows: arpeggio
// chords above all, vibrato, portamento up and down, and notes reached by tone portamento.
XmwPattern MakePattern(CRandom& random, int patternIndex, int instrumentCount)
{
    XmwPattern p;
    p.rows = Rows;
    for (int row = 0; row < Rows; ++row) {
        for (int c = 0; c < Channels; ++c) {
            XmwCell& cell = p.at(row, c, Channels);
            const bool noteRow = (row + c) % 2 == 0 || random.Below(3) == 0;
            if (noteRow) {
                cell.note = uint8_t(LowestNote + random.Below(NoteSpan));
                cell.instrument = uint8_t(1 + (c + patternIndex + int(random.Below(2))) % instrumentCount);
                cell.volume = uint8_t(VolumeSet + 32 + random.Below(33));
            }
            switch (random.Below(8)) {
            case 0:
            case 1:
            case 2:
                cell.effect = EffectArpeggio;
                cell.param = uint8_t(0x37 + 0x10 * random.Below(5));
                break;
            case 3:
                cell.effect = EffectVibrato;
                cell.param = uint8_t(0x44 + 0x10 * random.Below(8) + random.Below(8));
                break;
            case 4:
                cell.effect = EffectPortaUp;
                cell.param = uint8_t(4 + random.Below(16));
                break;
            case 5:
                cell.effect = EffectPortaDown;
                cell.param = uint8_t(4 + random.Below(16));
                break;
            case 6:
                if (noteRow) {
                    cell.effect = EffectTonePorta;
                    cell.param = uint8_t(16 + random.Below(48));
                }
                break;
            default: break;
            }
        }
    }
    return p;
}

}  // namespace

std::vector<uint8_t> MakeChiptuneSong()
{
    XmwSong song;
    song.name = "chiptune loops";
    song.channels = Channels;
    song.instruments = MakeInstruments();
    CRandom random(Seed);
    for (int i = 0; i < PatternCount; ++i)
        song.patterns.push_back(MakePattern(random, i, int(song.instruments.size())));
    for (int r = 0; r < OrderRepeats; ++r)
        for (int i = 0; i < PatternCount; ++i)
            song.orders.push_back(uint8_t(i));
    return WriteXm(song);
}
