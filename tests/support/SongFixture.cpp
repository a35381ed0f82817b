/*
 * Builds a small song in memory, has the real loader parse it and steps the sequencer over it by
 * hand. SongPlayer writes the XmwSong to XM bytes, loads them and resets playback; Tick, Trace and
 * Visits then advance that one module through SequencerTick. Player state is global, so the
 * destructor lets go of the player before it frees the module.
 */
#include "tests/support/SongFixture.h"
#include <cstring>
#include <gtest/gtest.h>
#include "music/Loader.h"
#include "music/Output.h"
#include "music/MemStream.h"
#include "music/Mixer.h"
#include "music/Player.h"
#include "music/PlayerReset.h"
#include "music/Sequencer.h"
#include "music/Stream.h"

XmwInstrument SawInstrument(uint32_t length, bool loop)
{
    XmwSample sample;
    // The wave repeats every 16 samples, from -32768 at i = 0 to 28672 at i = 15 (240 * 256 -
    // 32768). The low byte stays zero, so 8 bits hold each value exactly.
    for (uint32_t i = 0; i < length; ++i)
        sample.pcm.push_back(int16_t(int32_t(i * 16 % 256) * 256 - 32768));
    sample.loopType = loop ? 1 : 0;
    sample.loopLength = loop ? length : 0;
    XmwInstrument instrument;
    instrument.name = "saw";
    instrument.samples.push_back(sample);
    return instrument;
}

XmwSong TestSong(int channels, int rows, int patterns)
{
    XmwSong song;
    song.channels = channels;
    for (int p = 0; p < patterns; ++p) {
        XmwPattern pattern;
        pattern.rows = rows;
        song.patterns.push_back(pattern);
        song.orders.push_back(uint8_t(p));
    }
    song.instruments.push_back(SawInstrument());
    return song;
}

XmwCell& Cell(XmwSong& song, int pattern, int row, int channel)
{
    // A pattern index out of range throws. The reference points into the song, so adding patterns
    // may invalidate it.
    return song.patterns.at(size_t(pattern)).at(row, channel, song.channels);
}

void ResetPlayback(XmModule* m)
{
    ResetPlayer(m, PlaybackRate);  // exactly what StartPlayback resets, without a device
}

SongPlayer::SongPlayer(const XmwSong& song)
{
    const std::vector<uint8_t> bytes = WriteXm(song);
    module = LoadModuleFromMemory(bytes.data(), int32_t(bytes.size()));
    if (module != nullptr)
        ResetPlayback(module);
    else
        ADD_FAILURE() << "the test song did not load";
}

SongPlayer::~SongPlayer()
{
    // Skipped when the player holds another module, which must keep playing.
    if (module != nullptr && module == currentModule)
        ReleasePlayer();  // what stopping it does, without a device
    if (module != nullptr)
        FreeModule(module);
}

void SongPlayer::Tick(int count)
{
    for (int i = 0; i < count; ++i)
        SequencerTick(module);
}

std::vector<int32_t> SongPlayer::Trace(int ticks, const std::function<int32_t()>& value)
{
    // The first value is the one after the first tick, not the starting state.
    std::vector<int32_t> values;
    for (int i = 0; i < ticks; ++i) {
        SequencerTick(module);
        values.push_back(value());
    }
    return values;
}

std::vector<std::pair<int32_t, int32_t>> SongPlayer::Visits(int rows)
{
    std::vector<std::pair<int32_t, int32_t>> visits;
    // Bounded so that a sequencer that never starts a new row still ends the test.
    for (int guard = 0; int(visits.size()) < rows && guard < rows * 1000; ++guard) {
        // Read before the tick, because SequencerTick moves the counter on.
        const bool rowStart = module->tick == 0;
        SequencerTick(module);
        if (rowStart)
            visits.emplace_back(module->orderPosition, module->row);
    }
    return visits;
}
