// A small DEFLATE decoder: canonical Huffman codes decoded bit by bit from their counts per
// length, which needs no lookup tables; the built-in assets are small enough for that.
#include "assets/Inflate.h"

#include "base/ByteOrder.h"

#include <cstring>

namespace {

constexpr int MaxCodeLength = 15;
constexpr int LiteralLengthCodes = 288;  // 286 usable, 288 in the fixed code
constexpr int DistanceCodes = 30;
constexpr int CodeLengthCodes = 19;
constexpr int EndOfBlock = 256;

constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29]
    = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DistanceBase[DistanceCodes]
    = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
       193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[DistanceCodes]
    = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code-length code's lengths.
constexpr uint8_t CodeLengthOrder[CodeLengthCodes] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits least significant first, as DEFLATE packs them. Reading past the end gives zeros and
// sets overrun, which every caller checks before trusting what it read.
struct BitReader {
    const uint8_t* in;
    size_t size;
    size_t pos = 0;
    uint32_t bits = 0;
    int count = 0;
    bool overrun = false;

    unsigned Get(int n)
    {
        while (count < n) {
            if (pos == size) {
                overrun = true;
                return 0;
            }
            bits |= uint32_t(in[pos++]) << count;
            count += 8;
        }
        const unsigned value = bits & ((1u << n) - 1);
        bits >>= n;
        count -= n;
        return value;
    }
};

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct Huffman {
    uint16_t counts[MaxCodeLength + 1];
    uint16_t symbols[LiteralLengthCodes];
};

// False for an over-subscribed set of lengths; an incomplete one is allowed (a code that is
// not assigned fails when it is met).
bool Build(Huffman& h, const uint8_t* lengths, int n)
{
    std::memset(h.counts, 0, sizeof h.counts);
    for (int s = 0; s < n; s++)
        h.counts[lengths[s]]++;
    int left = 1;
    for (int len = 1; len <= MaxCodeLength; len++) {
        left = left * 2 - h.counts[len];
        if (left < 0)
            return false;
    }
    uint16_t offsets[MaxCodeLength + 1];
    offsets[1] = 0;
    for (int len = 1; len < MaxCodeLength; len++)
        offsets[len + 1] = uint16_t(offsets[len] + h.counts[len]);
    for (int s = 0; s < n; s++)
        if (lengths[s])
            h.symbols[offsets[lengths[s]]++] = uint16_t(s);
    return true;
}

// The next symbol, or -1 for a code the table does not have or the end of the input.
int Decode(BitReader& r, const Huffman& h)
{
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MaxCodeLength; len++) {
        code |= int(r.Get(1));
        if (r.overrun)
            return -1;
        const int count = h.counts[len];
        if (code - first < count)
            return h.symbols[index + code - first];
        index += count;
        first = (first + count) << 1;
        code <<= 1;
    }
    return -1;
}

struct Output {
    uint8_t* out;
    size_t size;
    size_t pos = 0;
};

// One block's symbols up to its end code.
bool InflateCodes(BitReader& r, Output& o, const Huffman& literals, const Huffman& distances)
{
    for (;;) {
        const int symbol = Decode(r, literals);
        if (symbol < 0)
            return false;
        if (symbol < EndOfBlock) {
            if (o.pos == o.size)
                return false;
            o.out[o.pos++] = uint8_t(symbol);
            continue;
        }
        if (symbol == EndOfBlock)
            return true;
        const int l = symbol - 257;
        if (l >= 29)
            return false;
        const size_t length = LengthBase[l] + r.Get(LengthExtra[l]);
        const int d = Decode(r, distances);
        if (d < 0 || d >= DistanceCodes)
            return false;
        const size_t distance = DistanceBase[d] + r.Get(DistanceExtra[d]);
        if (r.overrun || distance > o.pos || length > o.size - o.pos)
            return false;
        for (size_t i = 0; i < length; i++, o.pos++)  // may overlap: byte by byte
            o.out[o.pos] = o.out[o.pos - distance];
    }
}

bool InflateStored(BitReader& r, Output& o)
{
    r.bits = 0;  // to the byte boundary: the reader holds fewer than 8 bits
    r.count = 0;
    if (r.size - r.pos < 4)
        return false;
    const unsigned length = ReadLe16(r.in + r.pos);
    const unsigned check = ReadLe16(r.in + r.pos + 2);
    r.pos += 4;
    if ((length ^ 0xFFFF) != check || length > r.size - r.pos || length > o.size - o.pos)
        return false;
    if (length)  // an empty output may have no buffer at all
        std::memcpy(o.out + o.pos, r.in + r.pos, length);
    r.pos += length;
    o.pos += length;
    return true;
}

bool InflateFixed(BitReader& r, Output& o)
{
    uint8_t lengths[LiteralLengthCodes];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    Huffman literals, distances;
    Build(literals, lengths, LiteralLengthCodes);
    std::memset(lengths, 5, DistanceCodes);
    Build(distances, lengths, DistanceCodes);
    return InflateCodes(r, o, literals, distances);
}

bool InflateDynamic(BitReader& r, Output& o)
{
    const int literalCount = int(r.Get(5)) + 257;
    const int distanceCount = int(r.Get(5)) + 1;
    const int lengthCount = int(r.Get(4)) + 4;
    if (r.overrun || literalCount > 286 || distanceCount > DistanceCodes)
        return false;
    uint8_t lengths[LiteralLengthCodes + DistanceCodes] = {};
    for (int i = 0; i < lengthCount; i++)
        lengths[CodeLengthOrder[i]] = uint8_t(r.Get(3));
    Huffman lengthCode;
    if (r.overrun || !Build(lengthCode, lengths, CodeLengthCodes))
        return false;

    // The literal/length and distance code lengths, as one run-length coded list.
    const int total = literalCount + distanceCount;
    std::memset(lengths, 0, sizeof lengths);
    for (int i = 0; i < total;) {
        const int symbol = Decode(r, lengthCode);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (i == 0)
                return false;  // nothing to repeat
            value = lengths[i - 1];
            repeat = 3 + int(r.Get(2));
        } else if (symbol == 17) {
            repeat = 3 + int(r.Get(3));
        } else {
            repeat = 11 + int(r.Get(7));
        }
        if (r.overrun || repeat > total - i)
            return false;
        while (repeat--)
            lengths[i++] = value;
    }
    if (lengths[EndOfBlock] == 0)
        return false;  // a block must be able to end
    Huffman literals, distances;
    if (!Build(literals, lengths, literalCount) || !Build(distances, lengths + literalCount, distanceCount))
        return false;
    return InflateCodes(r, o, literals, distances);
}

}  // namespace

bool Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
{
    if ((!in && inSize) || (!out && outSize))
        return false;
    BitReader r{in, inSize};
    Output o{out, outSize};
    for (bool last = false; !last;) {
        last = r.Get(1) != 0;
        const unsigned type = r.Get(2);
        if (r.overrun)
            return false;
        bool ok = false;
        if (type == 0)
            ok = InflateStored(r, o);
        else if (type == 1)
            ok = InflateFixed(r, o);
        else if (type == 2)
            ok = InflateDynamic(r, o);
        if (!ok)
            return false;
    }
    return o.pos == o.size;
}
