// The assets the programs carry are the files in assets/, byte for byte, and the committed
// packed files and Windows icon are what the tools make from them today.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/Assets.h"
#include "assets/PackedAssets.h"
#include "tools/assetpack/AssetPack.h"
#include "tools/common/FileBytes.h"
#include "tools/gifgen/Logo.h"
#include "tools/icongen/Icon.h"

namespace {

std::vector<uint8_t> ReadSource(const std::string& path)
{
    std::vector<uint8_t> bytes;
    ReadFileBytes(std::string(QUILL_SOURCE_DIR) + "/" + path, bytes, "assets_tests");
    return bytes;
}

std::vector<uint8_t> Bytes(const EmbeddedAsset& asset)
{
    return std::vector<uint8_t>(asset.data, asset.data + asset.size);
}

const char* const Repack = "run quill-assetpack --assets assets";

TEST(PackedAssets, UnpackToTheFilesInAssets)
{
    const struct {
        const char* file;
        const EmbeddedAsset& (*asset)();
    } cases[] = {{"assets/logo.gif", LogoImage}, {"assets/font.gif", FontStripImage}, {"assets/song.xm", SongModule}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = ReadSource(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        EXPECT_TRUE(Bytes(c.asset()) == file) << c.file << " differs from what the programs carry: " << Repack;
    }
}

TEST(PackedAssets, PackingAgainGivesTheCommittedFiles)
{
    EXPECT_TRUE(PackBytes(ReadSource("assets/song.xm")) == ReadSource("assets/packed/song.pack")) << Repack;
    EXPECT_TRUE(PackBytes(ReadSource("assets/font.gif")) == ReadSource("assets/packed/font.pack")) << Repack;
    EXPECT_TRUE(PackPicture(MakeLogo()) == ReadSource("assets/packed/logo.pack")) << Repack;
}

TEST(PackedAssets, IconRegeneratesTheCommittedFile)
{
    EXPECT_TRUE(MakeIcon() == ReadSource("platform/windows/quillarion.ico"))
        << "run quill-icongen --out platform/windows/quillarion.ico";
}

// A packed asset whose header or stream is damaged unpacks to nothing: the intro then runs
// without that asset.
TEST(PackedAssets, DamagedPackUnpacksToNothing)
{
    const std::vector<uint8_t> pack = ReadSource("assets/packed/song.pack");
    ASSERT_GT(pack.size(), PackedSizeBytes);
    EXPECT_EQ(UnpackAsset(pack.data(), pack.size()), ReadSource("assets/song.xm"));

    std::vector<uint8_t> larger = pack, huge = pack;
    larger[0]++;     // one byte more than the stream holds
    huge[3] = 0xFF;  // four gigabytes claimed
    const std::vector<uint8_t> cases[]
        = {larger, huge, {pack.begin(), pack.begin() + 3}, {pack.begin(), pack.end() - 1}};
    for (const std::vector<uint8_t>& c : cases)
        EXPECT_TRUE(UnpackAsset(c.data(), c.size()).empty());
    EXPECT_TRUE(UnpackAsset(nullptr, 0).empty());
    // A size that ends inside the header, with the whole stream beyond it in memory.
    EXPECT_TRUE(UnpackAsset(pack.data(), PackedSizeBytes - 1).empty());

    // A logo picture whose sizes do not match its bytes is no picture.
    std::vector<uint8_t> picture = PictureToBytes(MakeLogo());
    EXPECT_EQ(PictureFromBytes(picture).width, LogoWidth);
    for (int change : {-1, +1}) {  // a byte short, a byte over
        std::vector<uint8_t> wrong = picture;
        wrong.resize(size_t(int(wrong.size()) + change));
        EXPECT_EQ(PictureFromBytes(wrong).width, 0) << change;
    }
    EXPECT_EQ(PictureFromBytes({picture.begin(), picture.begin() + PictureHeaderBytes - 1}).width, 0);
}

}  // namespace
