// The DEFLATE decoder against zlib's and Zopfli's streams of every block type, and against
// damaged and hand-made malformed streams: it gives the bytes exactly or false, and never
// reads or writes outside its buffers (the sanitizer stage checks that).
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "assets/Inflate.h"
#include "tools/common/Deflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Raw DEFLATE from zlib at a level and strategy.
Bytes ZlibDeflate(const Bytes& in, int level, int strategy)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy), Z_OK);
    Bytes out(deflateBound(&z, uLong(in.size())) + 1024);  // the bound leaves stored blocks no room
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Text with repeats and a stretch of noise: literals, lengths and distances of every size.
Bytes Sample(size_t size)
{
    Bytes out;
    uint32_t state = 12345;
    const std::string words = "the blobs melt and merge while the tune plays on; ";
    while (out.size() < size) {
        state = state * 1664525 + 1013904223;
        if (state >> 30)
            out.insert(out.end(), words.begin(), words.begin() + long(state >> 8 & 31) + 1);
        else
            out.push_back(uint8_t(state >> 16));
    }
    out.resize(size);
    return out;
}

bool Inflates(const Bytes& stream, const Bytes& expected)
{
    Bytes out(expected.size(), 0xAA);
    return Inflate(stream.data(), stream.size(), out.data(), out.size()) && out == expected;
}

constexpr int EndOfBlock = 256;

// Bits least significant first, as DEFLATE packs them; Huffman codes go most significant bit
// first.
struct BitWriter {
    Bytes bytes;
    int used = 8;

    void Put(unsigned value, int count)
    {
        for (int i = 0; i < count; i++, used++) {
            if (used == 8) {
                bytes.push_back(0);
                used = 0;
            }
            bytes.back() = uint8_t(bytes.back() | (value >> i & 1) << used);
        }
    }
    // Symbol s of the canonical code that the lengths describe (RFC 1951, 3.2.2).
    void Code(const std::vector<int>& lengths, int s)
    {
        unsigned code = 0;
        for (int len = 1; len < lengths[size_t(s)]; len++) {
            for (int l : lengths)
                code += l == len;
            code <<= 1;
        }
        for (int t = 0; t < s; t++)
            code += lengths[size_t(t)] == lengths[size_t(s)];
        for (int i = lengths[size_t(s)] - 1; i >= 0; i--)
            Put(code >> i & 1, 1);
    }
};

// One final fixed block of these literal/length symbols; each length symbol (257 and up, with no
// extra bits) is followed by distance code 0 (a distance of 1).
Bytes FixedBlock(const std::vector<int>& symbols)
{
    std::vector<int> lengths(288, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    BitWriter w;
    w.Put(1, 1);
    w.Put(1, 2);
    for (int s : symbols) {
        w.Code(lengths, s);
        if (s > EndOfBlock)
            w.Put(0, 5);
    }
    return w.bytes;
}

// One final dynamic block with literalCount literal/length and distanceCount distance codes:
// the code-length code's lengths (in symbol order), the run-length coded list of the codes'
// lengths as pairs of code-length symbol and its extra bits, then the literal/length symbols
// (literals and the end only) coded with the lengths the list gives.
Bytes DynamicBlock(int literalCount, int distanceCount, const std::vector<int>& lengthCode,
                   const std::vector<std::pair<int, unsigned>>& list, const std::vector<int>& symbols)
{
    static const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    BitWriter w;
    w.Put(1, 1);
    w.Put(2, 2);
    w.Put(unsigned(literalCount - 257), 5);
    w.Put(unsigned(distanceCount - 1), 5);
    w.Put(19 - 4, 4);
    for (int s : order)
        w.Put(unsigned(lengthCode[size_t(s)]), 3);
    std::vector<int> lengths;
    for (const auto& [s, extra] : list) {
        w.Code(lengthCode, s);
        w.Put(extra, s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
        const int repeat = s == 16 || s == 17 ? 3 + int(extra) : s == 18 ? 11 + int(extra) : 1;
        const int value = s < 16 ? s : s == 16 && !lengths.empty() ? lengths.back() : 0;
        lengths.insert(lengths.end(), size_t(repeat), value);
    }
    lengths.resize(size_t(literalCount));
    for (int s : symbols)
        w.Code(lengths, s);
    return w.bytes;
}

struct StreamCase {
    const char* kind;
    Bytes stream;
};

std::vector<StreamCase> Streams(const Bytes& data)
{
    return {{"stored", ZlibDeflate(data, 0, Z_DEFAULT_STRATEGY)},
            {"fixed Huffman", ZlibDeflate(data, 9, Z_FIXED)},
            {"dynamic Huffman", ZlibDeflate(data, 9, Z_DEFAULT_STRATEGY)},
            {"run lengths", ZlibDeflate(data, 9, Z_RLE)},
            {"Zopfli", DeflateSmallest(data, DeflateFormat::Raw)}};
}

TEST(Inflate, GivesBackWhatEachBlockTypeHolds)
{
    for (size_t size : {size_t(0), size_t(1), size_t(300), size_t(70000)}) {
        const Bytes data = Sample(size);
        for (const StreamCase& c : Streams(data))
            EXPECT_TRUE(Inflates(c.stream, data)) << c.kind << ", " << size << " bytes";
    }
}

// Too short or too long an output, every shorter stream: false, with nothing written beyond
// the buffer.
TEST(Inflate, RefusesTheWrongSizeAndEveryCutStream)
{
    const Bytes data = Sample(3000);
    for (const StreamCase& c : Streams(data)) {
        Bytes small(data.size() - 1), large(data.size() + 1);
        EXPECT_FALSE(Inflate(c.stream.data(), c.stream.size(), small.data(), small.size())) << c.kind;
        EXPECT_FALSE(Inflate(c.stream.data(), c.stream.size(), large.data(), large.size())) << c.kind;
        Bytes out(data.size());
        for (size_t cut = 0; cut < c.stream.size(); cut++) {
            const Bytes prefix(c.stream.begin(), c.stream.begin() + long(cut));
            EXPECT_FALSE(Inflate(prefix.data(), prefix.size(), out.data(), out.size())) << c.kind << " cut at " << cut;
        }
    }
}

// Every byte of a stream damaged in turn: the result is false or some bytes of the right
// size; the sanitizers see any read or write outside the buffers.
TEST(Inflate, DamagedStreamsStayInsideTheBuffers)
{
    const Bytes data = Sample(2000);
    for (const StreamCase& c : Streams(data)) {
        Bytes out(data.size());
        for (size_t i = 0; i < c.stream.size(); i++)
            for (uint8_t flip : {0x01, 0x10, 0xFF}) {
                Bytes damaged = c.stream;
                damaged[i] ^= flip;
                Inflate(damaged.data(), damaged.size(), out.data(), out.size());
            }
    }
}

// Hand-made streams, bits least significant first, each wrong in one way.
TEST(Inflate, RefusesMalformedStreams)
{
    const struct {
        Bytes stream;
        size_t outSize;
        const char* why;
    } cases[] = {
        {{0x07}, 1, "block type 3 does not exist"},
        {{0x01, 0x01, 0x00, 0x00, 0x00, 'x'}, 1, "stored length and its complement disagree"},
        {{0x01, 0x01, 0x00, 0xFE, 0x00, 'x'}, 1, "stored complement right in its low byte only"},
        {{0x01, 0x01, 0x00, 0x00, 0xFF, 'x'}, 1, "stored complement right in its high byte only"},
        {{0x01, 0x05, 0x00, 0xFA, 0xFF, 'a'}, 5, "stored block longer than the input"},
        // A fixed block: the literal 'a', then a copy of 3 bytes from 2 back, one byte before
        // the output's start (FixedCopy below is the same stream copying from 1 back).
        {{0x4B, 0x04, 0x42, 0x00, 0x00}, 4, "a distance before the output's start"},
        // A dynamic block whose 19 code-length codes are all 1 bit long: more than 1 bit holds.
        {{0x05, 0xE0, 0x93, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x00}, 1, "over-subscribed code lengths"},
        {FixedBlock({257, EndOfBlock}), 3, "a copy before any byte is written"},
        {{}, 0, "no block at all"},
        {{0x03, 0x00}, 1, "an empty block where a byte is wanted"},
    };
    for (const auto& c : cases) {
        Bytes out(c.outSize + 1);
        EXPECT_FALSE(Inflate(c.stream.data(), c.stream.size(), out.data(), c.outSize)) << c.why;
    }
    // The empty final fixed block is the whole of an empty stream, and the copy from one back
    // repeats the literal.
    const Bytes empty = {0x03, 0x00};
    EXPECT_TRUE(Inflate(empty.data(), empty.size(), nullptr, 0));
    EXPECT_TRUE(Inflates({0x4B, 0x04, 0x02, 0x00, 0x00}, {'a', 'a', 'a', 'a'}));
    EXPECT_TRUE(Inflates(FixedBlock({'a', 257, EndOfBlock}), {'a', 'a', 'a', 'a'}));
}

// Hand-made dynamic blocks. The valid one codes 'a' and the end in one bit each, in a list that
// starts with a length 0 repeated (code 16) and runs of zeros (code 18), with one distance
// code; each other block is wrong in one way.
TEST(Inflate, RefusesMalformedDynamicBlocks)
{
    // Lengths 0, 1 and 18 in two bits, 16 and 17 in three: a complete code.
    std::vector<int> lengthCode(19, 0);
    lengthCode[0] = lengthCode[1] = lengthCode[18] = 2;
    lengthCode[16] = lengthCode[17] = 3;
    const std::vector<int> body = {'a', 'a', EndOfBlock};
    // Literals 0-96 length 0, 'a' (97) length 1, 98-255 length 0, the end length 1, distance 1.
    const std::vector<std::pair<int, unsigned>> valid
        = {{0, 0}, {16, 0}, {18, 93 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11}, {1, 0}, {1, 0}};
    ASSERT_TRUE(Inflates(DynamicBlock(257, 1, lengthCode, valid, body), {'a', 'a'}));

    std::vector<int> threeOneBitLengths = lengthCode;  // one more code than one bit holds
    threeOneBitLengths[16] = threeOneBitLengths[17] = 0;
    threeOneBitLengths[0] = threeOneBitLengths[1] = threeOneBitLengths[18] = 1;
    const struct {
        Bytes stream;
        const char* why;
    } cases[] = {
        {DynamicBlock(257, 1, threeOneBitLengths, valid, body), "the code-length code over-subscribed by one"},
        // 'a', 'b' and the end all one bit long.
        {DynamicBlock(257, 1, lengthCode,
                      {{0, 0}, {16, 0}, {18, 93 - 11}, {1, 0}, {1, 0}, {18, 138 - 11}, {18, 19 - 11}, {1, 0}, {1, 0}},
                      body),
         "the literal/length code over-subscribed by one"},
        {DynamicBlock(
             257, 3, lengthCode,
             {{0, 0}, {16, 0}, {18, 93 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
             body),
         "the distance code over-subscribed by one"},
        // The valid list with its leading 0 dropped: code 16 has nothing to repeat.
        {DynamicBlock(257, 1, lengthCode,
                      {{16, 0}, {18, 94 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11}, {1, 0}, {1, 0}}, body),
         "a repeat of the previous length with no length before it"},
        // The end's length, then a run of 4 zeros where only the distance code's length is left.
        {DynamicBlock(257, 1, lengthCode,
                      {{0, 0}, {16, 0}, {18, 93 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11}, {1, 0}, {17, 1}}, body),
         "a repeat past the end of the list"},
        {DynamicBlock(257, 1, lengthCode,
                      {{0, 0}, {16, 0}, {18, 93 - 11}, {1, 0}, {18, 138 - 11}, {18, 20 - 11}, {0, 0}, {1, 0}}, body),
         "no code for the end of the block"},
    };
    for (const auto& c : cases) {
        Bytes out(3);
        EXPECT_FALSE(Inflate(c.stream.data(), c.stream.size(), out.data(), 2)) << c.why;
    }
}

}  // namespace
