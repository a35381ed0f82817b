// Writes the fuzz targets' seed corpora with the project's own GIF and XM writers: small
// files that reach the decoder's and the player's main paths (every effect, loop kind,
// envelope and table form), for the fuzzer to mutate.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "image/GifEncoder.h"
#include "tools/xmwriter/XmWriter.h"
#include "music/XmFile.h"

namespace fs = std::filesystem;

namespace {

bool Save(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Pictures of a few sizes, palettes and table forms.
std::vector<std::vector<uint8_t>> GifSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    struct Shape {
        int width, height, colours, minCodeSize;
        bool local, interlace, clear;
    };
    // minCodeSize has to hold the largest index: 32 colours need 5 bits, 256 need 8. The picture
    // with 2 colours still takes 2, the smallest size GIF allows.
    const Shape shapes[] = {
        {1, 1, 2, 2, false, false, true},     {7, 5, 4, 2, true, false, true},       {16, 16, 16, 4, false, true, true},
        {40, 30, 256, 8, false, false, true}, {64, 64, 256, 8, false, false, false}, {23, 9, 32, 5, true, true, true},
    };
    // A fixed start value gives the same pictures on every run.
    uint32_t state = 12345;
    for (const Shape& s : shapes) {
        GifPicture picture;
        picture.width = s.width;
        picture.height = s.height;
        for (int i = 0; i < s.colours * 3; ++i)
            picture.palette.push_back(static_cast<uint8_t>(i * 37));
        for (int i = 0; i < s.width * s.height; ++i) {
            // The 32-bit state wraps on overflow. Only its top four bits (0..15) are used below,
            // since the low bits of such a generator repeat after short periods; the remainder
            // then keeps each index inside the palette.
            state = state * 1103515245u + 12345u;
            // Runs of equal indices make long strings, as real images do.
            picture.indices.push_back(static_cast<uint8_t>(((i / 3) + (state >> 28)) % s.colours));
        }
        // The options go in as code size, clear, local, interlace, while Shape lists local,
        // interlace, clear: three bools in another order, which the compiler would not tell apart.
        seeds.push_back(EncodeGif(picture, {s.minCodeSize, s.clear, s.local, s.interlace}));
    }
    return seeds;
}

// A rising ramp over the 16-bit range: length 64 steps by 1024, from -32768 to 31744. A loop
// covers the middle half, here start 16 and length 32. The product i * 65536 fits an int for
// lengths up to 32768.
XmwSample Wave(int length, bool sixteenBit, uint8_t loopType)
{
    XmwSample sample;
    sample.sixteenBit = sixteenBit;
    for (int i = 0; i < length; ++i)
        sample.pcm.push_back(static_cast<int16_t>((i * 65536 / length) - 32768));
    sample.loopType = loopType;
    sample.loopStart = loopType ? length / 4 : 0;
    sample.loopLength = loopType ? length / 2 : 0;
    return sample;
}

// A song whose one pattern runs every effect and volume-column command once, on instruments
// with envelopes, auto-vibrato, several samples and every loop kind.
XmwSong EffectsSong(bool linear)
{
    XmwSong song;
    song.channels = 4;
    song.linear = linear;
    song.orders = {0, 1, 0};
    song.restart = 1;

    XmwInstrument lead;
    lead.samples = {Wave(64, false, 1), Wave(100, true, 2), Wave(50, false, 0)};
    // Splits the 96 notes evenly over the three samples: 0..31 take the first, 32..63 the second,
    // 64..95 the third.
    for (int n = 0; n < 96; ++n)
        lead.noteSampleMap[n] = static_cast<uint8_t>(n / 32);
    lead.volume.points = {{0, 64}, {8, 40}, {20, 50}, {40, 0}};
    lead.volume.flags = 7;
    lead.volume.sustain = 1;
    lead.volume.loopStart = 1;
    lead.volume.loopEnd = 2;
    lead.panning.points = {{0, 32}, {10, 0}, {20, 64}};
    lead.panning.flags = 1;
    lead.vibratoType = 1;
    lead.vibratoSweep = 8;
    lead.vibratoDepth = 4;
    lead.vibratoRate = 20;
    lead.fadeout = 512;
    XmwInstrument drum;
    drum.samples = {Wave(300, false, 0)};
    // The cells below cycle through instruments 1 to 3, so the last one, left at its defaults, is
    // used as well.
    song.instruments = {lead, drum, XmwInstrument{}};

    XmwPattern pattern;
    pattern.rows = 64;
    int row = 0;
    // These 34 cells and the 16 after them fill rows 0 to 49, so none overwrites another in the 64
    // rows; the channel moves on by one with each row. Notes stay within 25..84, and the parameter
    // ends at 0x75 without wrapping.
    for (int effect = 0; effect <= 0x21; ++effect) {
        XmwCell& cell = pattern.at(row % 64, row % 4, song.channels);
        cell.note = static_cast<uint8_t>(25 + (row * 7) % 60);
        cell.instrument = static_cast<uint8_t>(1 + row % 3);
        cell.effect = static_cast<uint8_t>(effect);
        cell.param = static_cast<uint8_t>(0x12 + effect * 3);
        // Starts at 0x10 because lower values in an XM volume column are no command; row 19 gives
        // 0x10 + 247 % 240 = 0x17.
        cell.volume = static_cast<uint8_t>(0x10 + (row * 13) % 0xF0);
        ++row;
    }
    // Effect E keeps its sub-command in the parameter's high nibble: e = 14 gives 0xE2. Row
    // numbers carry on from the loop above, so e = 0 lands on row 34, channel 2.
    for (int e = 0; e < 16; ++e) {
        XmwCell& cell = pattern.at(row % 64, row % 4, song.channels);
        cell.note = e == 3 ? XmKeyOffNote : static_cast<uint8_t>(40 + e);
        cell.instrument = 1;
        cell.effect = 0x0E;
        cell.param = static_cast<uint8_t>((e << 4) | 2);
        ++row;
    }
    song.patterns.push_back(pattern);
    XmwPattern second;
    second.rows = 16;
    second.at(0, 0, song.channels) = {49, 2, 0x40, 0x0F, 0x03};
    second.at(8, 1, song.channels) = {61, 1, 0, 0x0D, 0x04};
    second.at(15, 2, song.channels) = {0, 0, 0, 0x0B, 0x01};
    song.patterns.push_back(second);
    return song;
}

}  // namespace

// Returns 2 for wrong usage, 1 when a seed could not be saved and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER   (writes CORPUS-FOLDER/gif and CORPUS-FOLDER/xm)\n", argv[0]);
        return 2;
    }
    const fs::path root(argv[1]);
    // Existing folders are fine; on a real error this overload throws, so no seed is written.
    fs::create_directories(root / "gif");
    fs::create_directories(root / "xm");
    bool ok = true;
    int index = 0;
    // &= has no short circuit, so the remaining seeds are still attempted after one fails. The
    // names follow the order of the shapes table, seed-0.gif to seed-5.gif.
    for (const auto& seed : GifSeeds())
        ok &= Save(root / "gif" / ("seed-" + std::to_string(index++) + ".gif"), seed);
    ok &= Save(root / "xm" / "simple.xm", WriteXm(MakeSimpleSong(4, 64)));
    ok &= Save(root / "xm" / "wide.xm", WriteXm(MakeSimpleSong(32, 16)));
    ok &= Save(root / "xm" / "effects-linear.xm", WriteXm(EffectsSong(true)));
    ok &= Save(root / "xm" / "effects-amiga.xm", WriteXm(EffectsSong(false)));
    if (!ok)
        std::fprintf(stderr, "cannot write the seeds under %s\n", root.c_str());
    return ok ? 0 : 1;
}
