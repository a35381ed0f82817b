/*
 * Builds an XM module in memory from generated waves and random pattern data and returns its
 * bytes. MakeStressSong gathers patterns, an order list and instruments in an XmwSong, which
 * WriteXm turns into the result. Patterns name instruments by number and orders name patterns by
 * index, so the three lists have to agree. The fixed Seed makes the random choices repeat on each
 * call; one draw more or fewer shifts those that follow from the same generator.
 */
#include "bench/player/StressSong.h"

#include "bench/player/SongMaking.h"
#include "music/XmFile.h"

namespace {

constexpr int Channels = 32;
constexpr int Rows = 64;
constexpr int PatternCount = 4;
constexpr int OrderRepeats = 2;     // the orders play the patterns twice: 8 orders, about 61 s
constexpr int InstrumentCount = 6;  // as MakeInstruments makes them

// Effect numbers and volume-column commands used below.
constexpr uint8_t EffectPortaUp = 0x1, EffectPortaDown = 0x2, EffectTonePorta = 0x3, EffectVibrato = 0x4;
constexpr uint8_t EffectSetPanning = 0x8, EffectVolumeSlide = 0xA;
constexpr uint8_t VolumeSet = 0x10, VolumeSlideDown = 0x60, VolumeSetPanning = 0xC0;

constexpr uint32_t Seed = 0x5eed1234;
constexpr Overtones OddOvertones = {3, 5};
constexpr double WavePeak = 20000.0;

// Harmonics over a sine, scaled to 16 bits.
std::vector<int16_t> Wave(int length, double cycles, double brightness)
{
    return HarmonicWave(length, cycles, brightness, OddOvertones, WavePeak);
}

std::vector<XmwInstrument> MakeInstruments()
{
    std::vector<XmwInstrument> list;
    list.push_back(Instrument("fwd8", Looped(Wave(2048, 16, 0.8), false, ForwardLoop, 512)));
    list.push_back(Instrument("fwd16", Looped(Wave(4096, 32, 0.3), true, ForwardLoop, 1024)));
    list.push_back(Instrument("pong8", Looped(Wave(1500, 10, 0.5), false, PingPongLoop, 300)));
    list.push_back(Instrument("pong16", Looped(Wave(3000, 21, 1.0), true, PingPongLoop, 700)));
    XmwSample shot;
    CRandom noise(Seed);
    // Noise between -20000 and 19999 under a linear fade: half strength at i = 3000, 1/6000 at the
    // last sample. The product reaches at most 120,000,000 in size, so it fits an int.
    for (int i = 0; i < 6000; ++i)
        shot.pcm.push_back(int16_t(int(noise.Below(40000) - 20000) * (6000 - i) / 6000));
    shot.sixteenBit = true;
    list.push_back(Instrument("shot16", shot));
    // A pad whose envelopes change the gains every tick, fading out after key off.
    XmwInstrument pad = Instrument("pad16", Looped(Wave(2400, 12, 0.6), true, ForwardLoop, 0));
    // Pairs of tick and level: up to 64 within 8 ticks, down to 40, then 48 from tick 60. Sustain
    // index 3 is that last point, so a held note stays at 48 until key off.
    pad.volume.points = {{0, 0}, {8, 64}, {24, 40}, {60, 48}};
    pad.volume.sustain = 3;
    pad.volume.flags = EnvelopeOn | EnvelopeSustain;
    pad.panning.points = {{0, 32}, {20, 0}, {40, 64}, {80, 32}};
    pad.panning.flags = EnvelopeOn;
    pad.fadeout = 800;
    list.push_back(pad);
    return list;
}

// Every channel plays a note on every other row; the rows between carry effects. Some
// notes slide in with tone portamento instead of restarting.
XmwPattern MakePattern(CRandom& random)
{
    XmwPattern p;
    p.rows = Rows;
    for (int row = 0; row < Rows; ++row) {
        for (int c = 0; c < Channels; ++c) {
            XmwCell& cell = p.at(row, c, Channels);
            // Even channels are sure of a note on even rows, odd channels on odd rows; about a
            // quarter of the other cells get one too.
            const bool noteRow = (row + c) % 2 == 0 || random.Below(4) == 0;
            if (noteRow) {
                cell.note = uint8_t(25 + random.Below(48));
                // Instrument numbers start at 1: channel 5 picks among 6, 1 and 2.
                cell.instrument = uint8_t(1 + (c + random.Below(3)) % InstrumentCount);
                // Gives 0x20 to 0x50, which sets volume 16 up to the full 64.
                cell.volume = uint8_t(VolumeSet + 16 + random.Below(49));
                switch (random.Below(6)) {
                case 0:
                    cell.effect = EffectTonePorta;
                    cell.param = uint8_t(8 + random.Below(32));
                    break;
                case 1:
                    cell.effect = EffectSetPanning;
                    cell.param = uint8_t(random.Below(256));
                    break;
                case 2:
                    cell.effect = EffectVibrato;
                    // Gives 0x46 to 0x85: vibrato speed 4 to 8 in the high digit, depth in the low
                    // one.
                    cell.param = uint8_t(0x46 + random.Below(0x40));
                    break;
                default: break;
                }
                continue;
            }
            switch (random.Below(6)) {
            case 0:
                cell.effect = EffectVibrato;
                cell.param = uint8_t(0x38 + random.Below(0x40));
                break;
            case 1:
                cell.effect = EffectPortaUp;
                cell.param = uint8_t(1 + random.Below(8));
                break;
            case 2:
                cell.effect = EffectPortaDown;
                cell.param = uint8_t(1 + random.Below(8));
                break;
            case 3:
                cell.effect = EffectVolumeSlide;
                // Only one digit is set, since the high one slides up and the low one down.
                cell.param = uint8_t(random.Below(2) ? 0x20 : 0x03);
                break;
            case 4: cell.volume = uint8_t(VolumeSetPanning + random.Below(16)); break;
            default:
                // Key off releases the pad's sustain and starts its fadeout; 0 leaves the note
                // empty.
                cell.note = random.Below(3) == 0 ? XmKeyOffNote : 0;
                cell.volume = uint8_t(VolumeSlideDown + 2);
                break;
            }
        }
    }
    return p;
}

}  // namespace

std::vector<uint8_t> MakeStressSong()
{
    XmwSong song;
    song.name = "mixer stress";
    song.channels = Channels;
    // One generator runs through all the patterns; seeding it afresh for each would make them
    // identical.
    CRandom random(Seed);
    for (int i = 0; i < PatternCount; ++i)
        song.patterns.push_back(MakePattern(random));
    for (int r = 0; r < OrderRepeats; ++r)
        for (int i = 0; i < PatternCount; ++i)
            song.orders.push_back(uint8_t(i));
    song.instruments = MakeInstruments();
    return WriteXm(song);
}
