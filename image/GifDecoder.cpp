#include "image/GifDecoder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads the GIF87a subset that the built-in images use: one image, a global or a
// local colour table, no extension blocks. The interlace flag is ignored: rows are
// filled in the order in which they arrive. Every read is checked against the
// data length, and every write against the pixel buffer, the code table and the
// stack, so that corrupt or truncated data can only give a wrong picture.

namespace {

constexpr size_t HeaderSize = 13;          // signature, version, logical screen descriptor
constexpr size_t DescriptorSize = 10;
constexpr uint8_t ImageSeparator = 0x2C;
constexpr uint8_t ColourTableFlag = 0x80;  // in both packed bytes
constexpr uint8_t TableSizeMask = 0x07;
constexpr int MaxDimension = 32767;        // width and height are handed out as int16_t

constexpr int MinCodeSize = 2;
constexpr int MaxCodeSize = 9;
constexpr int MaxCodeBits = 12;
constexpr int TableSize = 1 << MaxCodeBits;
constexpr int StackSize = 4096;
constexpr int EndOfData = -1;              // ReadCode: the sub-blocks ended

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

struct GifCodeReader {
    const uint8_t* data;
    size_t length;
    size_t pos;         // next byte to read
    unsigned blockLeft; // bytes left in the current sub-block
    uint32_t bits;      // gathered bits not yet returned, least significant first
    int bitCount;
    int codeBits;       // current code width
};

GifCodeReader reader;

// The next code of codeBits bits, least significant bit first, or EndOfData
// where the sub-blocks (or the data) end before the code is complete.
int16_t ReadCode()
{
    GifCodeReader& r = reader;
    while (r.bitCount < r.codeBits) {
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
    int16_t code = int16_t(r.bits & ((1u << r.codeBits) - 1));
    r.bits >>= r.codeBits;
    r.bitCount -= r.codeBits;
    return code;
}

// Where the next pixel goes. Rows are written top image row first into the
// buffer's last row, so the buffer ends up bottom row first.
struct GifPixelWriter {
    const uint8_t* colours; // ColourSlots RGB entries
    uint8_t* row;           // start of the current buffer row
    uint8_t* out;           // next pixel
    size_t rowBytes;
    int width;
    int x;
    size_t pixelsLeft;
};

// Pops the stack into the image, a row's run at a time. Returns false once the
// image is full; codes that would emit more pixels than that are dropped.
// Works on local copies: the byte stores could alias the writer's fields.
bool EmitStack(GifPixelWriter& w, int& sp)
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
    sp = 0;
    return w.pixelsLeft > 0;
}

void DecodeLzw(int minCodeSize, GifPixelWriter& w)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    const int firstFree = clear + 2;
    int next = firstFree;
    int limit = clear << 1;
    reader.codeBits = minCodeSize + 1;

    // A stream that does not begin with a clear code is read as if it did.
    // Entries beyond next are only reached through corrupt codes; clearing the
    // table keeps their output independent of earlier calls.
    bool afterClear = true;
    int prev = 0;
    int firstChar = 0;
    int sp = 0;
    std::memset(codeTable, 0, sizeof codeTable);

    for (;;) {
        int code = ReadCode();
        if (code == EndOfData)
            return;
        if (code == clear) {
            reader.codeBits = minCodeSize + 1;
            next = firstFree;
            limit = clear << 1;
            afterClear = true;
            continue;
        }
        if (code == end) // not the end of decoding: only the sub-blocks end it
            continue;
        if (afterClear) {
            // nothing to refer to yet: a table code here stands for colour 0
            if (code >= firstFree)
                code = 0;
            prev = firstChar = code;
            stack[sp++] = uint16_t(code);
            afterClear = false;
        } else {
            int cur = code;
            if (code >= next) { // not in the table yet: previous string + its first colour
                stack[sp++] = uint16_t(firstChar);
                cur = prev;
            }
            // A longer chain than the stack holds only comes from corrupt data; it is cut.
            while (cur >= firstFree && sp < StackSize - 1) {
                const GifCodeEntry entry = codeTable[cur];
                stack[sp++] = entry.suffix;
                cur = entry.prefix;
            }
            if (cur >= firstFree)
                cur = codeTable[cur].suffix;
            stack[sp++] = uint16_t(cur);

            if (next < TableSize) {
                codeTable[next++] = GifCodeEntry{uint16_t(prev), uint16_t(cur)};
            }
            firstChar = cur;
            prev = code;
            if (next >= limit && reader.codeBits < MaxCodeBits) {
                limit <<= 1;
                reader.codeBits++;
            }
        }
        if (!EmitStack(w, sp))
            return;
    }
}

unsigned ReadWord(const uint8_t* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

size_t TableEntries(uint8_t packed)
{
    return size_t(2) << (packed & TableSizeMask);
}

} // namespace

int DecodeGif(const uint8_t* data, size_t length, uint8_t** pixels, int16_t* width, int16_t* height)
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
    const int w = int(ReadWord(data + pos + 5));
    const int h = int(ReadWord(data + pos + 7));
    const uint8_t packed = data[pos + 9];
    pos += DescriptorSize;
    if (w == 0 || h == 0 || w > MaxDimension || h > MaxDimension)
        return GifBadImageSize;
    *width = int16_t(w);
    *height = int16_t(h);

    if (packed & ColourTableFlag) { // the local table replaces the global one
        table = data + pos;
        tableEntries = TableEntries(packed);
        pos += tableEntries * 3;
    }
    if (!table) // no colours to look indices up in
        return GifNoColourTable;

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

    GifPixelWriter writer{colours, buffer + rowBytes * size_t(h - 1), nullptr, rowBytes, w, 0,
                          size_t(w) * size_t(h)};
    writer.out = writer.row;

    if (pos < length) {
        const int minCodeSize = int(int8_t(data[pos++]));
        if (minCodeSize < MinCodeSize || minCodeSize > MaxCodeSize) {
            std::free(buffer);
            std::free(colours);
            return GifBadCodeSize;
        }
        reader = GifCodeReader{data, length, pos, 0, 0, 0, 0};
        DecodeLzw(minCodeSize, writer);
    }
    std::free(colours);
    *pixels = buffer;
    return GifOk;
}
