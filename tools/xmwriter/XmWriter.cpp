/*
 * Serialises an XmwSong into the bytes of an XM module, front to back in one growing buffer.
 * WriteXm emits the file header and order table, then each pattern, then each instrument with its
 * samples. The helpers append to the shared Bytes buffer, so the order of the calls is the file
 * layout. The declared and raw optional fields replace a computed count, length or data block
 * without changing the rest. MakeSimpleSong fills in a small song that can be passed to WriteXm.
 */
#include "tools/xmwriter/XmWriter.h"

#include <algorithm>

#include "base/ByteOrder.h"
#include "music/XmFile.h"

namespace {

// The size field counts itself: 4 + 8 two-byte fields + 256 order bytes = 276.
constexpr uint32_t HeaderSize = 276;            // from offset 60 to the first pattern
constexpr uint32_t InstrumentHeaderSize = 263;  // with samples
// Size 4 + name 22 + type 1 + sample count 2 = 29.
constexpr uint32_t EmptyInstrumentHeaderSize = 29;
constexpr size_t EnvelopePoints = 12;

struct Bytes {
    std::vector<uint8_t> out;
    void u8(uint32_t v) { out.push_back(uint8_t(v)); }
    void u16(uint32_t v) { AppendLe16(out, uint16_t(v)); }
    void u32(uint32_t v) { AppendLe32(out, v); }
    // Fixed-width field: longer text is cut at width, shorter text is padded with zeros, and a
    // full-width name has no terminator.
    void text(const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            u8(i < s.size() ? uint8_t(s[i]) : 0);
    }
    void zeros(size_t n) { out.insert(out.end(), n, 0); }
    void raw(const std::vector<uint8_t>& v) { out.insert(out.end(), v.begin(), v.end()); }
};

// Cells missing from the vector are packed as empty, and cells past rows * channels are ignored. A
// cell with only note 49 and instrument 1 takes three bytes: mask, 49, 1. An empty cell still
// takes one mask byte.
std::vector<uint8_t> PackCells(const XmwPattern& pattern, int channels)
{
    Bytes b;
    for (int i = 0; i < pattern.rows * channels; ++i) {
        XmwCell c = i < int(pattern.cells.size()) ? pattern.cells[i] : XmwCell{};
        const uint8_t mask = (c.note ? XmPackedNote : 0) | (c.instrument ? XmPackedInstrument : 0)
                             | (c.volume ? XmPackedVolume : 0) | (c.effect ? XmPackedEffect : 0)
                             | (c.param ? XmPackedParam : 0);
        // The unpacked form has no mask byte, so its note must stay below XmPackedCell or a reader
        // would take it for a mask.
        if (mask == 0x1F && c.note < XmPackedCell) {  // all five present: the unpacked form is shorter
            b.u8(c.note);
            b.u8(c.instrument);
            b.u8(c.volume);
            b.u8(c.effect);
            b.u8(c.param);
            continue;
        }
        b.u8(XmPackedCell | mask);
        if (c.note)
            b.u8(c.note);
        if (c.instrument)
            b.u8(c.instrument);
        if (c.volume)
            b.u8(c.volume);
        if (c.effect)
            b.u8(c.effect);
        if (c.param)
            b.u8(c.param);
    }
    return b.out;
}

void WritePattern(Bytes& b, const XmwPattern& pattern, int channels)
{
    std::vector<uint8_t> data;
    // Raw data goes out as given, even when it is empty or disagrees with rows.
    if (pattern.packedData) {
        data = *pattern.packedData;
    } else {
        bool empty = std::all_of(pattern.cells.begin(), pattern.cells.end(), [](const XmwCell& c) {
            return !(c.note | c.instrument | c.volume | c.effect | c.param);
        });
        if (!empty)
            data = PackCells(pattern, channels);  // an empty pattern is stored with no data
    }
    b.u32(uint32_t(XmPatternHeaderSize));
    b.u8(0);  // packing type
    b.u16(uint32_t(pattern.rows));
    b.u16(uint32_t(data.size()));
    b.raw(data);
}

// Delta-encoded sample bytes as stored in the file.
std::vector<uint8_t> EncodeSample(const XmwSample& s)
{
    Bytes b;
    int16_t previous = 0;
    // Differences wrap around: in 16-bit, 30000 followed by -30000 stores 5536, and a decoder
    // adding modulo 65536 gets -30000 back. In 8-bit mode previous holds the already shifted
    // value, so pcm -32768, -31744 becomes the bytes 0x80, 4.
    for (int16_t v : s.pcm) {
        if (s.sixteenBit) {
            b.u16(uint16_t(v - previous));
            previous = v;
        } else {
            int8_t v8 = int8_t(v >> 8);
            b.u8(uint8_t(v8 - int8_t(previous)));
            previous = v8;
        }
    }
    return b.out;
}

void WriteEnvelopePoints(Bytes& b, const XmwEnvelope& e)
{
    for (size_t i = 0; i < EnvelopePoints; ++i) {
        auto p = i < e.points.size() ? e.points[i] : std::pair<uint16_t, uint16_t>{0, 0};
        b.u16(p.first);
        b.u16(p.second);
    }
}

// Capped at 12 to match the points that WriteEnvelopePoints really writes.
uint8_t PointCount(const XmwEnvelope& e)
{
    return e.declaredPoints ? *e.declaredPoints : uint8_t(std::min(e.points.size(), EnvelopePoints));
}

void WriteInstrument(Bytes& b, const XmwInstrument& ins)
{
    // A declared count changes only this field; the header form and the sample headers written
    // follow the samples vector.
    uint16_t count = ins.declaredSamples ? *ins.declaredSamples : uint16_t(ins.samples.size());
    b.u32(ins.samples.empty() ? EmptyInstrumentHeaderSize : InstrumentHeaderSize);
    b.text(ins.name, 22);
    b.u8(0);  // type
    b.u16(count);
    if (ins.samples.empty())
        return;

    // Steps back over the 29 bytes just written to the size field, from which the 263 bytes are
    // counted; the padding below relies on it.
    size_t start = b.out.size() - 29;
    b.u32(uint32_t(XmSampleHeaderSize));
    for (uint8_t m : ins.noteSampleMap)
        b.u8(m);
    WriteEnvelopePoints(b, ins.volume);
    WriteEnvelopePoints(b, ins.panning);
    b.u8(PointCount(ins.volume));
    b.u8(PointCount(ins.panning));
    b.u8(ins.volume.sustain);
    b.u8(ins.volume.loopStart);
    b.u8(ins.volume.loopEnd);
    b.u8(ins.panning.sustain);
    b.u8(ins.panning.loopStart);
    b.u8(ins.panning.loopEnd);
    b.u8(ins.volume.flags);
    b.u8(ins.panning.flags);
    b.u8(ins.vibratoType);
    b.u8(ins.vibratoSweep);
    b.u8(ins.vibratoDepth);
    b.u8(ins.vibratoRate);
    b.u16(ins.fadeout);
    b.zeros(start + InstrumentHeaderSize - b.out.size());  // reserved

    // All sample headers come before the first sample's data, so the encoded data is held here
    // until the headers are out.
    std::vector<std::vector<uint8_t>> data;
    for (const XmwSample& s : ins.samples) {
        data.push_back(s.dataBytes ? *s.dataBytes : EncodeSample(s));
        uint32_t unit = s.sixteenBit ? 2 : 1;
        // The length comes from declaredBytes or pcm, not from dataBytes, so a caller replacing
        // the data sets both to keep them in step. Loop fields are in bytes too: loopStart 10 in a
        // 16-bit sample is written as 20.
        b.u32(s.declaredBytes ? *s.declaredBytes : uint32_t(s.pcm.size()) * unit);
        b.u32(s.loopStart * unit);
        b.u32(s.loopLength * unit);
        b.u8(s.volume);
        b.u8(uint8_t(s.finetune));
        // Masking keeps odd loop types from spilling into the 16-bit flag.
        b.u8((s.loopType & 3) | (s.sixteenBit ? XmSampleSixteenBit : 0));
        b.u8(s.panning);
        b.u8(uint8_t(s.relativeNote));
        b.u8(0);  // reserved
        b.text(s.name, 22);
    }
    for (const auto& d : data)
        b.raw(d);
}

}  // namespace

// Grows cells to the full grid on first use, so set rows beforehand. A later call that grows the
// grid invalidates earlier references; an index past the end throws std::out_of_range.
XmwCell& XmwPattern::at(int row, int channel, int channels)
{
    size_t i = size_t(row) * size_t(channels) + size_t(channel);
    if (cells.size() < size_t(rows) * size_t(channels))
        cells.resize(size_t(rows) * size_t(channels));
    return cells.at(i);
}

std::vector<uint8_t> WriteXm(const XmwSong& song)
{
    Bytes b;
    b.text(XmSignature, XmSignatureLength);
    b.text(song.name, 20);
    b.u8(0x1A);
    b.text("Quillarion XmWriter", 20);
    b.u16(XmVersion);
    b.u32(HeaderSize);
    b.u16(song.declaredSongLength ? *song.declaredSongLength : uint32_t(song.orders.size()));
    b.u16(uint32_t(song.restart));
    b.u16(uint32_t(song.channels));
    b.u16(uint32_t(song.patterns.size()));
    b.u16(uint32_t(song.instruments.size()));
    b.u16(song.linear ? 1 : 0);
    b.u16(uint32_t(song.speed));
    b.u16(uint32_t(song.bpm));
    // The table is always 256 bytes; unused entries are zero and further orders are dropped.
    for (size_t i = 0; i < 256; ++i)
        b.u8(i < song.orders.size() ? song.orders[i] : 0);

    for (const XmwPattern& p : song.patterns)
        WritePattern(b, p, song.channels);
    for (const XmwInstrument& ins : song.instruments)
        WriteInstrument(b, ins);
    return b.out;
}

XmwSong MakeSimpleSong(int channels, int sampleLength)
{
    XmwSong song;
    song.name = "simple";
    song.channels = channels;
    song.orders = {0};
    XmwPattern pattern;
    for (int c = 0; c < channels; ++c)
        pattern.at(0, c, channels) = XmwCell{uint8_t(49 + c), 1, 0, 0, 0};
    song.patterns.push_back(pattern);

    XmwSample s;
    // A rising ramp: for length 64 each step is 1024, from -32768 to 31744. The mask clears the
    // low byte, which 8-bit storage would drop anyway.
    for (int i = 0; i < sampleLength; ++i)
        s.pcm.push_back(int16_t((i * 65536 / sampleLength - 32768) & 0xFF00));
    s.loopType = 1;
    s.loopLength = uint32_t(sampleLength);
    // The note map stays all zero, so every note plays the one sample.
    XmwInstrument ins;
    ins.name = "saw";
    ins.samples.push_back(s);
    song.instruments.push_back(ins);
    return song;
}
