#include "music/Loader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/ByteOrder.h"
#include "music/LoadedModule.h"
#include "music/XmFile.h"

// Files outside what the player can replay are mended here rather than refused, so that
// songs from trackers keep playing; only a file with nothing to play is refused:
// - songLength is kept within 1..256 (the order table's size; 0 would leave no pattern to
//   play); a restartPosition at or beyond songLength becomes 0.
// - channelCount 0 is refused. Above 32 (the mixer's channel limit) the cells of every file
//   channel are still read, so the file stays in step, but only the first 32 are kept.
// - Only patterns 0..255 are kept (the order table cannot name others); later ones are read
//   and dropped. A pattern of 0 rows reads no cells and is kept as 64 empty rows, like a
//   pattern the file lacks. At most 1024 rows are kept; further rows are read and dropped.
// - Notes above 97 (outside the note range, 97 being key off) are read as no note.
// - At most 128 instruments are read: cells cannot name more.
// - Envelope point counts are cut to the 12 points in the file; sustain and loop indices
//   are cut to the last point.
// - A sample's default volume is cut to 64.
// - A loop that starts at or after the sample's end is dropped (no loop); one that reaches
//   past the end is cut at the end, so the guard sample and the mixer stay inside data.
// - A 16-bit sample with an odd byte length consumes all its bytes, so the next sample
//   starts where the file says; the odd byte is dropped.
// - A sample never holds more data than the stream can still deliver: a declared length
//   beyond the end of the file is cut to what is there (so a tiny file cannot make us
//   allocate gigabytes).
// - A truncated file loads: reads past the end deliver zeros, so missing headers read as
//   empty patterns, instruments and samples.

namespace {

constexpr int32_t InstrumentNameAndType = 23;
constexpr int32_t CreatedPatternRows = 64;
constexpr int32_t MaxPatterns = OrderTableSize;
constexpr int32_t MaxRows = 1024;
constexpr int32_t MaxInstruments = 128;
constexpr uint8_t MaxInstrumentNumber = 128;
constexpr uint8_t MaxSampleVolume = 64;

// What the stream cannot deliver reads as zero.
int32_t ReadBytes(StreamFile* file, void* buffer, int32_t count)
{
    memset(buffer, 0, size_t(count));
    return StreamRead(buffer, count, file);
}

uint8_t ReadU8(StreamFile* file)
{
    uint8_t b[1];
    ReadBytes(file, b, 1);
    return b[0];
}
uint16_t ReadU16(StreamFile* file)
{
    uint8_t b[2];
    ReadBytes(file, b, 2);
    return ReadLe16(b);
}
uint32_t ReadU32(StreamFile* file)
{
    uint8_t b[4];
    ReadBytes(file, b, 4);
    return ReadLe32(b);
}

void SeekTo(StreamFile* file, int64_t position)
{
    StreamSeek(file, int32_t(std::clamp<int64_t>(position, 0, INT32_MAX)), SeekFromStart);
}

template <typename T> T* Allocate(size_t count)
{
    return static_cast<T*>(calloc(count ? count : 1, sizeof(T)));
}

// One cell in either form; false when the stream has run dry.
bool ReadCell(StreamFile* file, XmCell& cell)
{
    uint8_t b;
    if (StreamRead(&b, 1, file) != 1)
        return false;
    cell = XmCell{};
    if (b & XmPackedCell) {
        if (b & XmPackedNote)
            cell.note = ReadU8(file);
        if (b & XmPackedInstrument)
            cell.instrument = ReadU8(file);
        if (b & XmPackedVolume)
            cell.volume = ReadU8(file);
        if (b & XmPackedEffect)
            cell.effect = ReadU8(file);
        if (b & XmPackedParam)
            cell.param = ReadU8(file);
    } else {
        cell.note = b;
        cell.instrument = ReadU8(file);
        cell.volume = ReadU8(file);
        cell.effect = ReadU8(file);
        cell.param = ReadU8(file);
    }
    if (cell.note == XmKeyOffNote)
        cell.note = KeyOffNote;
    else if (cell.note > XmKeyOffNote)
        cell.note = 0;
    if (cell.instrument > MaxInstrumentNumber)
        cell.instrument = 0;
    return true;
}

bool CreateEmptyPattern(XmPattern& pattern, int32_t channels)
{
    pattern.rowCount = CreatedPatternRows;
    pattern.cells = Allocate<XmCell>(size_t(CreatedPatternRows) * size_t(channels));
    return pattern.cells != nullptr;
}

bool ReadPatterns(XmModule* module, StreamFile* file, int32_t filePatterns, int32_t fileChannels)
{
    const int32_t channels = module->channelCount;
    for (int32_t i = 0; i < filePatterns; ++i) {
        ReadU32(file);  // header length: always 9 bytes
        ReadU8(file);   // packing type
        const int32_t rows = ReadU16(file);
        const int32_t packedSize = ReadU16(file);

        XmPattern* pattern = i < module->patternCount ? &module->patterns[i] : nullptr;
        if (pattern) {
            if (rows == 0) {
                if (!CreateEmptyPattern(*pattern, channels))
                    return false;
            } else {
                pattern->rowCount = std::min(rows, MaxRows);
                pattern->cells = Allocate<XmCell>(size_t(pattern->rowCount) * size_t(channels));
                if (!pattern->cells)
                    return false;
            }
        }
        if (packedSize == 0)
            continue;

        // Decode every cell the header announces, whatever the packed size says.
        bool streamEnded = false;
        for (int32_t row = 0; row < rows && !streamEnded; ++row) {
            for (int32_t channel = 0; channel < fileChannels; ++channel) {
                XmCell cell;
                if (!ReadCell(file, cell)) {
                    streamEnded = true;
                    break;
                }
                if (pattern && row < pattern->rowCount && channel < channels)
                    pattern->cells[size_t(row) * size_t(channels) + size_t(channel)] = cell;
            }
        }
    }
    for (int32_t i = filePatterns; i < module->usedPatternCount; ++i)
        if (!CreateEmptyPattern(module->patterns[i], channels))
            return false;
    return true;
}

void ReadEnvelope(StreamFile* file, XmEnvelopePoint* points)
{
    uint8_t b[EnvelopePointsInFile * 4];
    ReadBytes(file, b, sizeof b);
    for (int i = 0; i < EnvelopePointsInFile; ++i)
        points[i] = {ReadLe16(b + 4 * i), ReadLe16(b + 4 * i + 2)};
}

// Keeps the point count within the stored points and every index on a point.
void ClampEnvelope(uint8_t& count, uint8_t& sustain, uint8_t& loopStart, uint8_t& loopEnd, uint8_t& flags)
{
    count = std::min<uint8_t>(count, EnvelopePointsInFile);
    const uint8_t last = count ? uint8_t(count - 1) : 0;
    sustain = std::min(sustain, last);
    loopStart = std::min(loopStart, last);
    loopEnd = std::min(loopEnd, last);
    if (count < 2)
        flags = 0;
}

void ReadInstrumentHeader(XmInstrument& ins, StreamFile* file)
{
    ReadU32(file);  // sample header size: always 40 bytes
    ReadBytes(file, ins.noteSampleMap, NoteCount);
    ReadEnvelope(file, ins.volumeEnvelope);
    ReadEnvelope(file, ins.panningEnvelope);
    uint8_t b[16];
    ReadBytes(file, b, sizeof b);
    ins.volumePointCount = b[0];
    ins.panningPointCount = b[1];
    ins.volumeSustainPoint = b[2];
    ins.volumeLoopStart = b[3];
    ins.volumeLoopEnd = b[4];
    ins.panningSustainPoint = b[5];
    ins.panningLoopStart = b[6];
    ins.panningLoopEnd = b[7];
    ins.volumeEnvelopeFlags = b[8];
    ins.panningEnvelopeFlags = b[9];
    ins.autoVibratoType = b[10];
    ins.autoVibratoSweep = b[11];
    ins.autoVibratoDepth = b[12];
    ins.autoVibratoRate = b[13];
    ins.fadeout = uint16_t(ReadLe16(b + 14) * 2);
    ClampEnvelope(ins.volumePointCount, ins.volumeSustainPoint, ins.volumeLoopStart, ins.volumeLoopEnd,
                  ins.volumeEnvelopeFlags);
    ClampEnvelope(ins.panningPointCount, ins.panningSustainPoint, ins.panningLoopStart, ins.panningLoopEnd,
                  ins.panningEnvelopeFlags);
}

// A loop must lie inside the sample; without one the whole sample plays once.
void ClipLoop(XmSample& s)
{
    if (s.loopKind != LoopNone) {
        if (s.loopStart >= s.length)
            s.loopKind = LoopNone;
        else if (uint64_t(s.loopStart) + s.loopLength > s.length)
            s.loopLength = s.length - s.loopStart;
    }
    if (s.loopKind == LoopNone) {
        s.loopStart = 0;
        s.loopLength = s.length;
    }
}

// Reads one 40-byte sample header; returns the data's byte length as the file declares it.
uint32_t ReadSampleHeader(XmSample& s, StreamFile* file)
{
    uint8_t h[XmSampleHeaderSize];
    ReadBytes(file, h, XmSampleHeaderSize);
    const uint32_t bytes = ReadLe32(h);
    s.length = bytes;
    s.loopStart = ReadLe32(h + 4);
    s.loopLength = ReadLe32(h + 8);
    s.volume = std::min(h[12], MaxSampleVolume);
    s.finetune = int8_t(h[13]);
    const uint8_t type = h[14];
    s.panning = h[15];
    s.relativeNote = int8_t(h[16]);

    s.loopKind = LoopNone;
    s.bitsPerSample = 8;
    if (type & XmSampleForwardLoop)
        s.loopKind = LoopForward;
    if (type & XmSamplePingPongLoop)
        s.loopKind = LoopPingPong;
    if (type & XmSampleSixteenBit)
        s.bitsPerSample = 16;
    if (s.loopKind == LoopNone) {
        s.loopStart = 0;
        s.loopLength = s.length;
    }
    if (s.bitsPerSample == 16) {
        s.length /= 2;
        s.loopStart /= 2;
        s.loopLength /= 2;
    }
    if (s.loopLength == 0) {
        s.loopStart = 0;
        s.loopLength = s.length;
        s.loopKind = LoopNone;
    }
    ClipLoop(s);
    return bytes;
}

// Reads, widens and delta-decodes one sample's data and writes its guard sample.
bool ReadSampleData(XmSample& s, uint32_t declaredBytes, StreamFile* file, int64_t streamEnd)
{
    const int32_t bytesPerSample = s.bitsPerSample / 8;
    int64_t consumed = s.bitsPerSample == 16 ? int64_t(declaredBytes) : int64_t(s.length);
    const int64_t available = std::max<int64_t>(0, streamEnd - StreamTell(file));
    if (consumed > available) {
        consumed = available;
        s.length = uint32_t(available / bytesPerSample);
        ClipLoop(s);
    }
    const int64_t start = StreamTell(file);
    if (s.length > 0) {
        const size_t dataBytes = (size_t(s.length) + SpareSamples) * 2;
        s.data = static_cast<int16_t*>(calloc(1, dataBytes));
        auto* scratch = static_cast<uint8_t*>(calloc(1, dataBytes));
        if (!s.data || !scratch) {
            free(scratch);
            return false;
        }
        StreamRead(scratch, int32_t(int64_t(s.length) * bytesPerSample), file);
        for (uint32_t i = 0; i < s.length; ++i)
            s.data[i] = bytesPerSample == 1 ? int16_t(scratch[i] << 8) : int16_t(ReadLe16(scratch + 2 * i));
        free(scratch);
        s.bitsPerSample = 16;

        uint16_t sum = 0;
        for (uint32_t i = 0; i < s.length; ++i) {
            sum = uint16_t(sum + uint16_t(s.data[i]));
            s.data[i] = int16_t(sum);
        }
        WriteGuardSample(s);
    }
    SeekTo(file, start + consumed);
    return true;
}

// false only for an instrument that cannot be played (more than 16 samples) or no memory.
bool ReadInstrument(XmInstrument& ins, StreamFile* file, int64_t streamEnd)
{
    const int64_t headerStart = StreamTell(file);
    const uint32_t headerSize = ReadU32(file);
    StreamSeek(file, InstrumentNameAndType, SeekFromCurrent);
    const uint16_t sampleCount = ReadU16(file);
    if (sampleCount > MaxSamplesPerInstrument)
        return false;
    ins.sampleCount = sampleCount;
    for (XmSample*& slot : ins.samples)
        slot = &EmptySample;
    if (sampleCount == 0) {
        SeekTo(file, headerStart + headerSize);
        return true;
    }
    ReadInstrumentHeader(ins, file);
    SeekTo(file, headerStart + headerSize);

    uint32_t declaredBytes[MaxSamplesPerInstrument];
    for (int j = 0; j < sampleCount; ++j) {
        XmSample* s = Allocate<XmSample>(1);
        if (!s) {
            ins.sampleCount = j;  // only what exists is freed
            return false;
        }
        ins.samples[j] = s;
        declaredBytes[j] = ReadSampleHeader(*s, file);
    }
    for (int j = 0; j < sampleCount; ++j) {
        if (ins.samples[j]->length == 0)
            continue;
        if (!ReadSampleData(*ins.samples[j], declaredBytes[j], file, streamEnd))
            return false;
    }
    return true;
}

}  // namespace

XmModule* LoadModule(const void* data)
{
    StreamFile* file = StreamOpen(data);
    if (!file)
        return nullptr;
    XmModule* module = Allocate<XmModule>(1);
    if (module && !ParseModule(module, file)) {
        FreeModule(module);
        module = nullptr;
    }
    StreamClose(file);
    if (module)
        PrepareForReplay(module);
    return module;
}

bool ParseModule(XmModule* module, StreamFile* file)
{
    if (!module || !file)
        return false;
    StreamSeek(file, 0, SeekFromEnd);
    const int64_t streamEnd = StreamTell(file);

    StreamSeek(file, 0, SeekFromStart);
    char signature[XmSignatureLength];
    ReadBytes(file, signature, XmSignatureLength);
    if (memcmp(signature, XmSignature, XmSignatureLength) != 0)
        return false;
    module->initialGlobalVolume = 64;

    StreamSeek(file, XmHeaderOffset, SeekFromStart);
    uint8_t h[20];
    ReadBytes(file, h, sizeof h);
    const uint32_t headerSize = ReadLe32(h);
    const int32_t songLength = std::clamp<int32_t>(ReadLe16(h + 4), 1, OrderTableSize);
    const int32_t restart = ReadLe16(h + 6);
    const int32_t fileChannels = ReadLe16(h + 8);
    const int32_t filePatterns = ReadLe16(h + 10);
    const int32_t fileInstruments = ReadLe16(h + 12);
    if (fileChannels == 0)
        return false;
    module->songLength = int16_t(songLength);
    module->restartPosition = int16_t(restart < songLength ? restart : 0);
    module->channelCount = int16_t(std::min(fileChannels, MaxChannels));
    module->instrumentCount = int16_t(std::min(fileInstruments, MaxInstruments));
    module->flags = ReadLe16(h + 14);
    module->initialSpeed = int16_t(ReadLe16(h + 16));
    module->initialBpm = int16_t(ReadLe16(h + 18));
    ReadBytes(file, module->orderTable, OrderTableSize);
    SeekTo(file, int64_t(XmHeaderOffset) + headerSize);

    int32_t highest = 0;
    for (int32_t i = 0; i < songLength; ++i)
        highest = std::max<int32_t>(highest, module->orderTable[i]);
    module->usedPatternCount = highest + 1;
    module->patternCount = std::min(std::max(filePatterns, module->usedPatternCount), MaxPatterns);
    module->patterns = Allocate<XmPattern>(size_t(module->patternCount));
    if (!module->patterns)
        return false;
    if (!ReadPatterns(module, file, filePatterns, fileChannels))
        return false;

    if (module->instrumentCount > 0) {
        module->instruments = Allocate<XmInstrument>(size_t(module->instrumentCount));
        if (!module->instruments)
            return false;
    }
    for (int32_t i = 0; i < module->instrumentCount; ++i)
        if (!ReadInstrument(module->instruments[i], file, streamEnd))
            return false;
    return true;
}
