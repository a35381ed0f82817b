// The built-in assets, unpacked on first use.
#include "assets/Assets.h"

#include "assets/PackedAssets.h"

// The packed files of assets/packed/, embedded at build time.
extern const EmbeddedAsset PackedLogo;
extern const EmbeddedAsset PackedFontStrip;
extern const EmbeddedAsset PackedSong;

namespace {

// An asset over bytes that live as long as the process.
struct Unpacked {
    std::vector<uint8_t> bytes;
    EmbeddedAsset asset;

    explicit Unpacked(std::vector<uint8_t> unpacked) : bytes(std::move(unpacked))
    {
        asset = {bytes.empty() ? nullptr : bytes.data(), bytes.size()};
    }
};

std::vector<uint8_t> Unpack(const EmbeddedAsset& packed)
{
    return UnpackAsset(packed.data, packed.size);
}

}  // namespace

const EmbeddedAsset& LogoImage()
{
    static const Unpacked logo([] {
        const GifPicture picture = PictureFromBytes(Unpack(PackedLogo));
        return picture.width ? EncodeGif(picture) : std::vector<uint8_t>();
    }());
    return logo.asset;
}

const EmbeddedAsset& FontStripImage()
{
    static const Unpacked font(Unpack(PackedFontStrip));
    return font.asset;
}

const EmbeddedAsset& SongModule()
{
    static const Unpacked song(Unpack(PackedSong));
    return song.asset;
}
