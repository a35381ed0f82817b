#include "image/GifDecoder.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ByteOrder.h"

// Reads the GIF87a subset that the built-in images use: one image, a global or a
// local colour table, no extension blocks. The interlace flag is ignored: rows are
// filled in the order in which they arrive. Every read is checked against the
// data length, and every write against the pixel buffer, the code table and the
// stack, so that corrupt or truncated data can only give a wrong picture.
//
// Two ways to the same pixels. The plain one reads code by code from the sub-blocks,
// walks each string through the stack and writes it straight into the RGB buffer.
// The fast one (for minimum code sizes up to 8) joins the sub-blocks first, writes
// colour indices into a buffer of its own, copying each table string from where it
// was first written, and looks the indices up into RGB in a last pass; it falls back
// to the stack for the rest of a table's life once a corrupt code makes the table
// disagree with what was written.

namespace {

constexpr size_t HeaderSize = 13;  // signature, version, logical screen descriptor
constexpr size_t DescriptorSize = 10;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t ColourTableFlag = 0x80;  // in both packed bytes
constexpr uint8_t TableSizeMask = 0x07;
constexpr int MaxDimension = 32767;  // width and height are handed out as int16_t

constexpr int MinCodeSize = 2;
constexpr int MaxCodeSize = 9;
constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;
constexpr int StackSize = 4096;
constexpr int EndOfData = -1;  // ReadCode: the sub-blocks ended

// Colour indices are literal codes, so they stay below 2^MaxCodeSize. The colour
// table copy always has that many entries; those beyond the file's table are black.
constexpr int ColourSlots = 1 << MaxCodeSize;

// Code table and output stack: static, reused by every call. A code's string is
// the string of its prefix code followed by its suffix colour.
struct GifCodeEntry {
    uint16_t prefix;
    uint16_t suffix;
};
GifCodeEntry codeTable[TableSize];
uint16_t stack[StackSize];

// Fast path: where each table code's string was first written in the index buffer,
// and its length (at most TableSize).
uint32_t stringStart[TableSize];
uint16_t stringLength[TableSize];

struct GifCodeReader {
    const uint8_t* data;
    size_t length;
    size_t pos;          // next byte to read
    unsigned blockLeft;  // bytes left in the current sub-block
    uint32_t bits;       // gathered bits not yet returned, least significant first
    int bitCount;
};

GifCodeReader reader;

// The next code of codeBits bits, least significant bit first, or EndOfData
// where the sub-blocks (or the data) end before the code is complete.
int16_t ReadCode(int codeBits)
{
    GifCodeReader& r = reader;
    while (r.bitCount < codeBits) {
        if (r.blockLeft == 0) {
            // the next byte is a sub-block length; 0 ends the image data
            if (r.pos >= r.length)
                return EndOfData;
            r.blockLeft = r.data[r.pos++];
            if (r.blockLeft == 0)
                return EndOfData;
        }
        if (r.pos >= r.length)
            return EndOfData;
        r.bits |= uint32_t(r.data[r.pos++]) << r.bitCount;
        r.bitCount += 8;
        r.blockLeft--;
    }
    int16_t code = int16_t(r.bits & ((1u << codeBits) - 1));
    r.bits >>= codeBits;
    r.bitCount -= codeBits;
    return code;
}

// The decoding state both paths share: the table's counters, the code width and
// the previous code.
struct GifLzwState {
    int clear;
    int end;
    int firstFree;
    int next;   // next free table entry
    int limit;  // widen the codes when next reaches this
    int codeBits;
    bool afterClear;
    int prev;       // the previous code
    int firstChar;  // first colour of its string
};

GifLzwState StartLzw(int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    return GifLzwState{clear, clear + 1, clear + 2, clear + 2, clear << 1, minCodeSize + 1, true, 0, 0};
}

// The clear code: an empty table and the narrowest codes again.
void ClearLzw(GifLzwState& t, int minCodeSize)
{
    t.codeBits = minCodeSize + 1;
    t.next = t.firstFree;
    t.limit = t.clear << 1;
    t.afterClear = true;
}

// A new entry, the previous string followed by first, while the table has room;
// codes widen as the table fills, up to MaxCodeBits.
inline void AddEntry(GifLzwState& t, int first)
{
    if (t.next < TableSize)
        codeTable[t.next++] = GifCodeEntry{uint16_t(t.prev), uint16_t(first)};
    if (t.next >= t.limit && t.codeBits < MaxCodeBits) {
        t.limit <<= 1;
        t.codeBits++;
    }
}

// The first code after a clear: nothing to refer to yet, so a table code here
// stands for colour 0. Returns the colour.
inline int StartString(GifLzwState& t, int code)
{
    if (code >= t.firstFree)
        code = 0;
    t.prev = t.firstChar = code;
    t.afterClear = false;
    return code;
}

// Any later code, through the stack: pushes its string last colour first, adds the
// table entry and returns the stack's height.
int PushString(GifLzwState& t, int code)
{
    int sp = 0;
    int cur = code;
    if (code >= t.next) {  // not in the table yet: previous string + its first colour
        stack[sp++] = uint16_t(t.firstChar);
        cur = t.prev;
    }
    // A longer chain than the stack holds only comes from corrupt data; it is cut.
    while (cur >= t.firstFree && sp < StackSize - 1) {
        const GifCodeEntry entry = codeTable[cur];
        stack[sp++] = entry.suffix;
        cur = entry.prefix;
    }
    if (cur >= t.firstFree)
        cur = codeTable[cur].suffix;
    stack[sp++] = uint16_t(cur);
    AddEntry(t, cur);
    t.firstChar = cur;
    t.prev = code;
    return sp;
}

// ---- the plain path: code by code into RGB ----

// Where the next pixel goes. Rows are written top image row first into the
// buffer's last row, so the buffer ends up bottom row first.
struct GifPixelWriter {
    const uint8_t* colours;  // ColourSlots RGB entries
    uint8_t* row;            // start of the current buffer row
    uint8_t* out;            // next pixel
    size_t rowBytes;
    int width;
    int x;
    size_t pixelsLeft;
};

// Pops the stack into the image, a row's run at a time. Returns false once the
// image is full; codes that would emit more pixels than that are dropped.
// Works on local copies: the byte stores could alias the writer's fields.
bool EmitStack(GifPixelWriter& w, int sp)
{
    const uint8_t* colours = w.colours;
    uint8_t* out = w.out;
    int x = w.x;
    size_t count = size_t(sp) < w.pixelsLeft ? size_t(sp) : w.pixelsLeft;
    int top = sp;
    w.pixelsLeft -= count;
    while (count > 0) {
        const size_t rowLeft = size_t(w.width - x);
        const size_t run = count < rowLeft ? count : rowLeft;
        for (size_t i = 0; i < run; i++) {
            const uint8_t* c = colours + 3 * stack[--top];
            out[0] = c[0];
            out[1] = c[1];
            out[2] = c[2];
            out += 3;
        }
        count -= run;
        x += int(run);
        if (x == w.width) {
            x = 0;
            w.row -= w.rowBytes;
            out = w.row;
        }
    }
    w.out = out;
    w.x = x;
    return w.pixelsLeft > 0;
}

void DecodeLzwPlain(int minCodeSize, GifPixelWriter& w)
{
    // A stream that does not begin with a clear code is read as if it did.
    // Entries beyond next are only reached through corrupt codes; clearing the
    // table keeps their output independent of earlier calls.
    GifLzwState t = StartLzw(minCodeSize);
    std::memset(codeTable, 0, sizeof codeTable);

    for (;;) {
        const int code = ReadCode(t.codeBits);
        if (code == EndOfData)
            return;
        if (code == t.clear) {
            ClearLzw(t, minCodeSize);
            continue;
        }
        if (code == t.end)  // not the end of decoding: only the sub-blocks end it
            continue;
        int sp = 1;
        if (t.afterClear)
            stack[0] = uint16_t(StartString(t, code));
        else
            sp = PushString(t, code);
        if (!EmitStack(w, sp))
            return;
    }
}

// ---- the fast path: indices first, then RGB ----

// Slack after the joined data (one 8-byte load reads any code) and after the
// index buffer (string copies move 16 bytes at a time).
constexpr size_t CodeSlack = 8;
constexpr size_t IndexSlack = 16;

// The image data's sub-blocks joined into one run of bytes: the same bits in the
// same order as ReadCode meets them, up to the zero-length sub-block or the end
// of the data, whichever comes first.
struct GifCodeStream {
    uint8_t* bytes;  // malloc'd, with CodeSlack zero bytes after the data
    uint64_t bitCount;
    uint64_t bitPos;

    // As ReadCode: the next code, or EndOfData where too few bits are left.
    int Read(int codeBits)
    {
        if (bitPos + uint64_t(codeBits) > bitCount)
            return EndOfData;
        const uint8_t* at = bytes + (bitPos >> 3);
        uint64_t word = 0;  // the next eight bytes, the first one lowest, as GIF packs bits
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, at, sizeof word);
        } else {
            for (int i = 7; i >= 0; i--)
                word = word << 8 | at[i];
        }
        const int code = int((word >> (bitPos & 7)) & ((1u << codeBits) - 1));
        bitPos += uint64_t(codeBits);
        return code;
    }
};

// Null when the joined data cannot be allocated.
uint8_t* JoinSubBlocks(const uint8_t* data, size_t length, size_t pos, uint64_t& byteCount)
{
    size_t total = 0;
    for (size_t p = pos; p < length;) {
        const size_t block = data[p++];
        const size_t available = block < length - p ? block : length - p;
        total += available;
        p += available;
        if (block == 0 || available < block)
            break;
    }
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(total + CodeSlack));
    if (!bytes)
        return nullptr;
    uint8_t* out = bytes;
    for (size_t p = pos; p < length;) {
        const size_t block = data[p++];
        const size_t available = block < length - p ? block : length - p;
        std::memcpy(out, data + p, available);
        out += available;
        p += available;
        if (block == 0 || available < block)
            break;
    }
    std::memset(out, 0, CodeSlack);
    byteCount = total;
    return bytes;
}

// Copies count indices from an earlier place in the same buffer, 16 at a time: the
// copy may write up to 15 indices past its end (later strings overwrite them), and
// reads that run past source + count into the copy's own output only fetch
// indices it does not keep, since the source ends at or before dest.
inline void CopyString(uint8_t* dest, const uint8_t* source, size_t count)
{
    for (size_t i = 0; i < count; i += 16) {
        uint8_t chunk[16];
        std::memcpy(chunk, source + i, sizeof chunk);
        std::memcpy(dest + i, chunk, sizeof chunk);
    }
}

// Decodes into indices (room for pixelCount + IndexSlack) and returns how many
// pixels it wrote. Each table string already lies in the buffer, where its code
// was first written: it is copied from there rather than walked through the
// stack. A code beyond next makes the table disagree with the buffer (its entry
// is whatever the table held); from then until the next clear code strings go
// through the stack, as on the plain path.
size_t DecodeLzwIndices(int minCodeSize, GifCodeStream& in, uint8_t* indices, size_t pixelCount)
{
    GifLzwState t = StartLzw(minCodeSize);
    std::memset(codeTable, 0, sizeof codeTable);
    bool tableMatchesBuffer = true;
    size_t prevStart = 0;  // where the previous code's string was written, and its length
    size_t prevLength = 0;
    size_t n = 0;

    for (;;) {
        const int code = in.Read(t.codeBits);
        if (code == EndOfData)
            return n;
        if (code == t.clear) {
            ClearLzw(t, minCodeSize);
            tableMatchesBuffer = true;
            continue;
        }
        if (code == t.end)
            continue;
        if (t.afterClear) {
            prevStart = n;
            prevLength = 1;
            indices[n++] = uint8_t(StartString(t, code));
            if (n == pixelCount)
                return n;
            continue;
        }
        if (code > t.next)
            tableMatchesBuffer = false;
        if (!tableMatchesBuffer) {
            int sp = PushString(t, code);
            while (sp > 0 && n < pixelCount)
                indices[n++] = uint8_t(stack[--sp]);
            if (n == pixelCount)
                return n;
            continue;
        }

        const size_t room = pixelCount - n;
        size_t length;
        int first;
        if (code < t.clear) {
            length = 1;
            first = code;
            indices[n] = uint8_t(code);
        } else if (code < t.next) {
            length = stringLength[code];
            first = indices[stringStart[code]];
            CopyString(indices + n, indices + stringStart[code], length < room ? length : room);
        } else {  // code == next: the previous string and its first colour
            length = prevLength + 1;
            first = t.firstChar;
            CopyString(indices + n, indices + prevStart, prevLength < room ? prevLength : room);
            if (prevLength < room)
                indices[n + prevLength] = uint8_t(first);
        }
        // The new entry is the previous string and this one's first colour, which
        // lie next to each other in the buffer.
        if (t.next < TableSize) {
            stringStart[t.next] = uint32_t(prevStart);
            stringLength[t.next] = uint16_t(prevLength + 1);
        }
        AddEntry(t, first);
        t.firstChar = first;
        t.prev = code;
        prevStart = n;
        prevLength = length;
        if (length >= room)
            return pixelCount;
        n += length;
    }
}

// Looks count indices up into RGB, top image row first into the buffer's last
// row. Each pixel is stored as four bytes whose last lands on the next pixel's
// first (rewritten by it); a row's last pixel takes exactly three.
void IndicesToRgb(const uint8_t* indices, size_t count, const uint8_t* colours, int width, int height, uint8_t* buffer)
{
    uint8_t wide[256][4];
    for (int i = 0; i < 256; i++) {
        std::memcpy(wide[i], colours + 3 * i, 3);
        wide[i][3] = 0;
    }
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; count > 0 && y < height; y++) {
        const size_t run = count < size_t(width) ? count : size_t(width);
        uint8_t* out = buffer + rowBytes * size_t(height - 1 - y);
        for (size_t x = 0; x + 1 < run; x++)
            std::memcpy(out + 3 * x, wide[indices[x]], 4);
        std::memcpy(out + 3 * (run - 1), wide[indices[run - 1]], 3);
        indices += run;
        count -= run;
    }
}

// The fast path; false (nothing written) when its buffers cannot be allocated.
bool DecodeFast(const uint8_t* data, size_t length, size_t pos, int minCodeSize, const uint8_t* colours, int width,
                int height, uint8_t* buffer)
{
    uint64_t byteCount = 0;
    uint8_t* joined = JoinSubBlocks(data, length, pos, byteCount);
    const size_t pixelCount = size_t(width) * size_t(height);
    uint8_t* indices = joined ? static_cast<uint8_t*>(std::malloc(pixelCount + IndexSlack)) : nullptr;
    if (!indices) {
        std::free(joined);
        return false;
    }
    GifCodeStream in{joined, byteCount * 8, 0};
    const size_t decoded = DecodeLzwIndices(minCodeSize, in, indices, pixelCount);
    IndicesToRgb(indices, decoded, colours, width, height, buffer);
    std::free(indices);
    std::free(joined);
    return true;
}

size_t TableEntries(uint8_t packed)
{
    return size_t(2) << (packed & TableSizeMask);
}

}  // namespace

namespace {

// Both paths behind one header check; plain forces the plain path.
int Decode(const uint8_t* data, size_t length, uint8_t** pixels, int16_t* width, int16_t* height, bool plain)
{
    if (!data || !pixels || !width || !height)
        return GifNullArgument;
    *pixels = nullptr;
    if (length < HeaderSize || std::memcmp(data, "GIF", 3) != 0)
        return GifNotGif;
    if (std::memcmp(data + 3, "87a", 3) != 0)
        return GifNotVersion87a;

    size_t pos = HeaderSize;
    const uint8_t* table = nullptr;
    size_t tableEntries = 0;
    if (data[10] & ColourTableFlag) {
        table = data + pos;
        tableEntries = TableEntries(data[10]);
        pos += tableEntries * 3;
    }

    if (pos > length || length - pos < DescriptorSize || data[pos] != ImageSeparator) {
        std::puts("GIFDECODE :: No Image Descriptor");
        return GifNoImageDescriptor;
    }
    const int w = int(ReadLe16(data + pos + 5));
    const int h = int(ReadLe16(data + pos + 7));
    const uint8_t packed = data[pos + 9];
    pos += DescriptorSize;
    if (w == 0 || h == 0 || w > MaxDimension || h > MaxDimension)
        return GifBadImageSize;
    *width = int16_t(w);
    *height = int16_t(h);

    if (packed & ColourTableFlag) {  // the local table replaces the global one
        table = data + pos;
        tableEntries = TableEntries(packed);
        pos += tableEntries * 3;
    }
    if (!table)  // no colours to look indices up in
        return GifNoColourTable;

    // The code size is checked before anything is allocated: a few bytes can declare a
    // picture of gigabytes.
    int minCodeSize = 0;
    const bool hasData = pos < length;
    if (hasData) {
        minCodeSize = int(int8_t(data[pos++]));
        if (minCodeSize < MinCodeSize || minCodeSize > MaxCodeSize)
            return GifBadCodeSize;
    }

    // The copy has ColourSlots entries, zeroed: indices beyond the file's table,
    // and entries cut off by the end of the data, are black.
    uint8_t* colours = static_cast<uint8_t*>(std::calloc(ColourSlots, 3));
    if (!colours)
        return GifOutOfMemory;
    const size_t tableEnd = size_t(table - data) + tableEntries * 3;
    const size_t available = tableEnd <= length ? tableEntries * 3 : length - size_t(table - data);
    std::memcpy(colours, table, available);

    // Zero-filled: the stream may end before the image does, and missing pixels
    // stay black. (Large blocks come zeroed from the system, so this costs little.)
    const size_t rowBytes = size_t(w) * 3;
    uint8_t* buffer = static_cast<uint8_t*>(std::calloc(size_t(h), rowBytes));
    if (!buffer) {
        std::free(colours);
        return GifOutOfMemory;
    }

    GifPixelWriter writer{colours, buffer + rowBytes * size_t(h - 1), nullptr, rowBytes, w, 0, size_t(w) * size_t(h)};
    writer.out = writer.row;

    if (hasData) {
        // Colour indices above 255 need the plain path (minimum code size 9).
        const bool fast
            = !plain && minCodeSize <= 8 && DecodeFast(data, length, pos, minCodeSize, colours, w, h, buffer);
        if (!fast) {
            reader = GifCodeReader{data, length, pos, 0, 0, 0};
            DecodeLzwPlain(minCodeSize, writer);
        }
    }
    std::free(colours);
    *pixels = buffer;
    return GifOk;
}

}  // namespace

int DecodeGif(const uint8_t* data, size_t length, uint8_t** pixels, int16_t* width, int16_t* height)
{
    return Decode(data, length, pixels, width, height, false);
}

int DecodeGifPlain(const uint8_t* data, size_t length, uint8_t** pixels, int16_t* width, int16_t* height)
{
    return Decode(data, length, pixels, width, height, true);
}
