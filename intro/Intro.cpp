#include "intro/Intro.h"
#include "intro/Layout.h"
#include "intro/Texts.h"
#include <GL/gl.h>
#include <cstdlib>
#include <memory>
#include "assets/Assets.h"
#include "image/GifDecoder.h"
#include "image/ScaleImage.h"
#include "intro/BitmapFont.h"
#include "music/Music.h"
#include "music/Output.h"
#include "platform/WaveOutDevice.h"
#include "platform/Ticks.h"
#include "shell/Texture.h"

namespace {

// The 3D band runs from BandTop down to BandBottomMargin above the bottom edge.
constexpr int BandHeightCut = BandTop + BandBottomMargin;
// The logo image is scaled up into a square texture of this edge.
constexpr int LogoTextureEdge = 1024;

}  // namespace

CIntro::CIntro(const char* title, unsigned width, unsigned height, bool fullscreen, platform::InstanceHandle instance,
               IntroOptions options)
    : COpenGL(title, width, height, fullscreen, instance),
      clock(std::move(options.clock)),
      metaballSurface(BlobGridCells, BlobIsoLevel, BlobField, BlobFieldRow)
{
    LoadLogo();
    LoadMusic(options.playMusic);
    LoadFont();
    startTime = Now();
    SetupLightAndBlending();
}

CIntro::~CIntro()
{
    // Music first, then the textures while the context is still current; the base goes last.
    ReleaseAssets();
}

uint32_t CIntro::Now() const
{
    return clock ? clock() : platform::GetTickCount();
}

void CIntro::LoadLogo()
{
    uint8_t* pixels = nullptr;
    int16_t width = 0, height = 0;
    if (DecodeGif(LogoImage().data, LogoImage().size, &pixels, &width, &height) != GifOk)
        return;  // no logo: the layer draws nothing
    // Every texel is written by the scaler: no need to clear the 3 MB first.
    const std::unique_ptr<uint8_t[]> scaled(new uint8_t[static_cast<size_t>(LogoTextureEdge) * LogoTextureEdge * 3]);
    ScaleImageRgb(pixels, width, height, scaled.get(), LogoTextureEdge, LogoTextureEdge);
    logo = new CTexture(scaled.get(), LogoTextureEdge);
    std::free(pixels);
}

void CIntro::LoadMusic(bool play)
{
    SetWaveOutDevice(GetSystemWaveOutDevice());
    music = new CMusic;
    music->Load(SongModule().data, static_cast<int32_t>(SongModule().size));
    if (play)
        music->Play();  // without a device or a song the intro runs silent
}

void CIntro::LoadFont()
{
    font = new CBitmapFont(FontGlyphWidth, FontGlyphHeight, FontAlphabet);
    uint8_t* pixels = nullptr;
    int16_t width = 0, height = 0;
    if (DecodeGif(FontStripImage().data, FontStripImage().size, &pixels, &width, &height) != GifOk)
        return;  // no glyphs: text is drawn as plain coloured quads
    font->BuildGlyphs(pixels, width, height);
    std::free(pixels);
}

void CIntro::ReleaseAssets()
{
    delete music;  // stops playback before any texture goes
    music = nullptr;
    if (logo) {
        logo->Release();
        delete logo;
        logo = nullptr;
    }
    if (font) {
        font->Release();
        delete font;
        font = nullptr;
    }
}

void CIntro::SetupLightAndBlending()
{
    const GLfloat ambient[] = {0.3f, 0.3f, 0.5f, 0.3f};
    const GLfloat diffuse[] = {0.6f, 0.6f, 0.6f, 0.6f};
    const GLfloat position[] = {0.0f, 0.0f, 12.0f, 0.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
    glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}

void CIntro::Render()
{
    elapsed = Now() - startTime;  // unsigned difference: right across the counter's wrap
    const unsigned w = GetWidth();
    const unsigned h = GetHeight();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    glViewport(0, BandBottomMargin, static_cast<GLsizei>(w), static_cast<GLsizei>(h - BandHeightCut));
    SetPerspective(static_cast<float>(w) / static_cast<float>(h - BandHeightCut));
    DrawMetaballs();

    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    SetOrtho();
    DrawLogo();
    DrawBars();

    glEnable(GL_BLEND);
    DrawTextPages();
    DrawScroller();
    glDisable(GL_BLEND);
}
