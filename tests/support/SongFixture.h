// Small songs for the sequencer tests: written with the XM writer, loaded by the player's
// own loader, then stepped tick by tick without an audio device.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include "music/Channel.h"
#include "music/Mixer.h"
#include "music/Module.h"
#include "tools/xmwriter/XmWriter.h"

// A looping 8-bit saw of the given length at volume 64, centre panning, all notes mapped.
XmwInstrument SawInstrument(uint32_t length = 1024, bool loop = true);

// One instrument (the saw), patterns of the given rows, orders 0..patterns-1.
XmwSong TestSong(int channels = 1, int rows = 64, int patterns = 1);

// The cell at (pattern, row, channel).
XmwCell& Cell(XmwSong& song, int pattern, int row, int channel = 0);

// What StartPlayback resets, without a device: voices, channels, the module's playback fields.
void ResetPlayback(XmModule* module);

// A loaded song, reset for playback and freed at the end.
class SongPlayer {
public:
    explicit SongPlayer(const XmwSong& song);
    ~SongPlayer();
    SongPlayer(const SongPlayer&) = delete;
    SongPlayer& operator=(const SongPlayer&) = delete;

    XmModule* module = nullptr;

    void Tick(int count = 1);
    XmChannel& Channel(int c = 0) { return xmChannels[c]; }
    MixVoice& Voice(int c = 0) { return *xmChannels[c].voice; }
    // Plays ticks and records the value after each one.
    std::vector<int32_t> Trace(int ticks, const std::function<int32_t()>& value);
    // Plays rows and records (orderPosition, row) at the start of each.
    std::vector<std::pair<int32_t, int32_t>> Visits(int rows);
};
