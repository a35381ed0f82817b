/*
 * Builds an XM song in memory from generated tones and random notes, and returns it as file bytes.
 * MakeEffectSong draws the patterns from one random source with a fixed seed, lists them twice in
 * the order table, adds the instruments and passes everything to WriteXm. Cells name instruments
 * by number from 1, so MakePattern relies on MakeInstruments returning four of them.
 */
#include "bench/player/EffectSong.h"

#include "bench/player/SongMaking.h"

namespace {

constexpr int Channels = 10;
constexpr int Rows = 64;
constexpr int PatternCount = 4;
constexpr int OrderRepeats = 2;  // 8 orders of 64 rows at speed 6, 125 BPM: about 61 s

constexpr uint8_t EffectArpeggio = 0x0, EffectPortaUp = 0x1, EffectPortaDown = 0x2, EffectTonePorta = 0x3;
constexpr uint8_t EffectVibrato = 0x4, EffectTonePortaSlide = 0x5, EffectVibratoSlide = 0x6;
constexpr uint8_t VolumeSet = 0x10;
// Must match the number of cases in MakePattern's switch, whose default takes the last remainder,
// 6.
constexpr int PitchEffects = 7;
constexpr int NoteEveryRows = 8;  // of every 8 rows of a channel, 7 carry a note

constexpr uint32_t Seed = 0x10c4a77e;
constexpr Overtones LowOvertones = {2, 3};
constexpr double TonePeak = 18000.0;

// One period of a tone with some harmonics, repeated; 16-bit values.
std::vector<int16_t> Tone(int length, int periods, double brightness)
{
    return HarmonicWave(length, periods, brightness, LowOvertones, TonePeak);
}

std::vector<XmwInstrument> MakeInstruments()
{
    std::vector<XmwInstrument> list;
    // Loops here span whole periods, so the waveform joins up at the wrap. For lead16 a period is
    // 4096 / 32 = 128 frames, and the loop from 1024 holds 3072 / 128 = 24 of them.
    list.push_back(Instrument("lead16", Looped(Tone(4096, 32, 0.7), true, ForwardLoop, 1024)));
    list.push_back(Instrument("bass8", Looped(Tone(2048, 8, 1.0), false, ForwardLoop, 0)));
    list.push_back(Instrument("bell16", Looped(Tone(3000, 25, 0.3), true, PingPongLoop, 600)));
    XmwInstrument pad = Instrument("pad16", Looped(Tone(2400, 12, 0.5), true, ForwardLoop, 0));
    pad.volume.points = {{0, 0}, {6, 64}, {30, 44}, {60, 52}};
    // An index into the points, not a time: the envelope holds at the fourth point, level 52.
    pad.volume.sustain = 3;
    pad.volume.flags = EnvelopeOn | EnvelopeSustain;
    pad.fadeout = 600;
    list.push_back(pad);
    return list;
}

// Every channel cycles through all the pitch effects, one every few rows, with a note on
// most rows (tone portamento rows carry the note they slide to).
XmwPattern MakePattern(CRandom& random, int patternIndex)
{
    XmwPattern p;
    p.rows = Rows;
    for (int row = 0; row < Rows; ++row) {
        for (int c = 0; c < Channels; ++c) {
            XmwCell& cell = p.at(row, c, Channels);
            // Adding the channel staggers the rows without a note: channel 0 rests on row 7,
            // channel 1 on row 6, and channels 8 and 9 fall in with 0 and 1.
            if ((row + c) % NoteEveryRows != NoteEveryRows - 1) {
                cell.note = uint8_t(24 + random.Below(48));
                cell.instrument = uint8_t(1 + (c + patternIndex) % 4);
                // The column runs from 0x10 + 24 to 0x10 + 64 = 0x50, the top of the set-volume
                // range.
                cell.volume = uint8_t(VolumeSet + 24 + random.Below(41));
            }
            // Halving the row keeps an effect for two rows, so a channel goes through all seven in
            // 14 rows. In pattern 0, channel 0 has arpeggio on rows 0 and 1 while channel 1
            // already has portamento up.
            switch ((row / 2 + c + patternIndex) % PitchEffects) {
            case 0:
                cell.effect = EffectArpeggio;
                cell.param = uint8_t(0x37 + 0x10 * random.Below(4));
                break;
            case 1:
                cell.effect = EffectPortaUp;
                cell.param = uint8_t(2 + random.Below(12));
                break;
            case 2:
                cell.effect = EffectPortaDown;
                cell.param = uint8_t(2 + random.Below(12));
                break;
            case 3:
                cell.effect = EffectTonePorta;
                cell.param = uint8_t(8 + random.Below(40));
                break;
            case 4:
                cell.effect = EffectVibrato;
                // Both nibbles range from 4 to 11, so the low one never carries into the high one;
                // the largest value is 0xBB.
                cell.param = uint8_t(0x44 + 0x10 * random.Below(8) + random.Below(8));
                break;
            case 5:
                cell.effect = EffectTonePortaSlide;
                cell.param = uint8_t(random.Below(2) ? 0x02 : 0x20);
                break;
            default:
                cell.effect = EffectVibratoSlide;
                cell.param = uint8_t(random.Below(2) ? 0x01 : 0x10);
                break;
            }
        }
    }
    return p;
}

}  // namespace

std::vector<uint8_t> MakeEffectSong()
{
    XmwSong song;
    song.name = "pitch effects";
    song.channels = Channels;
    CRandom random(Seed);
    // The generator is passed by reference and runs on from pattern to pattern, so changing the
    // number of draws in one alters those after it.
    for (int i = 0; i < PatternCount; ++i)
        song.patterns.push_back(MakePattern(random, i));
    for (int r = 0; r < OrderRepeats; ++r)
        for (int i = 0; i < PatternCount; ++i)
            song.orders.push_back(uint8_t(i));
    song.instruments = MakeInstruments();
    return WriteXm(song);
}
