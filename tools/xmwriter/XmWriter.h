// Writes XM files from plain records: the fixtures of the player's tests, the song
// generator and the fuzz seeds are built with it. Field values go into the file as given
// (notes 1..96, 97 key off; instruments 1-based), so tests can also write odd values.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct XmwCell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct XmwPattern {
    int rows = 64;
    std::vector<XmwCell> cells;  // rows x channels, row by row; missing cells are empty
    // Written as the pattern data instead of packing the cells (packed size = its length).
    std::optional<std::vector<uint8_t>> packedData;

    XmwCell& at(int row, int channel, int channels);
};

struct XmwSample {
    std::vector<int16_t> pcm;  // 8-bit samples store pcm >> 8
    bool sixteenBit = false;
    uint32_t loopStart = 0, loopLength = 0;  // in samples
    uint8_t loopType = 0;                    // type bits 0..1: 0 none, 1 forward, 2 ping-pong (3: both)
    uint8_t volume = 64;
    int8_t finetune = 0;
    uint8_t panning = 128;
    int8_t relativeNote = 0;
    std::string name;
    // Raw hooks: the header's byte length instead of the real one, and bytes written as
    // the sample data instead of the delta-encoded pcm.
    std::optional<uint32_t> declaredBytes;
    std::optional<std::vector<uint8_t>> dataBytes;
};

struct XmwEnvelope {
    std::vector<std::pair<uint16_t, uint16_t>> points;  // (x, y); at most 12 are written
    uint8_t sustain = 0, loopStart = 0, loopEnd = 0, flags = 0;
    std::optional<uint8_t> declaredPoints;  // point count written instead of points.size()
};

struct XmwInstrument {
    std::string name;
    std::vector<XmwSample> samples;
    std::array<uint8_t, 96> noteSampleMap{};
    XmwEnvelope volume, panning;
    uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    uint16_t fadeout = 0;
    std::optional<uint16_t> declaredSamples;  // sample count written instead of samples.size()
};

struct XmwSong {
    std::string name;
    int channels = 4;
    bool linear = true;
    int speed = 6, bpm = 125, restart = 0;
    std::vector<uint8_t> orders;
    std::vector<XmwPattern> patterns;
    std::vector<XmwInstrument> instruments;
    std::optional<uint16_t> declaredSongLength;  // instead of orders.size()
};

// The complete file.
std::vector<uint8_t> WriteXm(const XmwSong& song);

// A song of one pattern with one note per channel on row 0, playing instrument 1: a single
// looping 8-bit sample of the given length (a short saw). Handy as a starting point.
XmwSong MakeSimpleSong(int channels = 4, int sampleLength = 64);
