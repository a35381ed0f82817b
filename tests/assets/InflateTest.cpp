// The DEFLATE decoder against zlib's and Zopfli's streams of every block type, and against
// damaged and hand-made malformed streams: it gives the bytes exactly or false, and never
// reads or writes outside its buffers (the sanitizer stage checks that).
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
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
        {{0x01, 0x05, 0x00, 0xFA, 0xFF, 'a'}, 5, "stored block longer than the input"},
        // A fixed block: the literal 'a', then a copy of 3 bytes from 2 back, one byte before
        // the output's start (FixedCopy below is the same stream copying from 1 back).
        {{0x4B, 0x04, 0x42, 0x00, 0x00}, 4, "a distance before the output's start"},
        // A dynamic block whose 19 code-length codes are all 1 bit long: more than 1 bit holds.
        {{0x05, 0xE0, 0x93, 0x24, 0x49, 0x92, 0x24, 0x49, 0x92, 0x00}, 1, "over-subscribed code lengths"},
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
}

}  // namespace
