#include "intro/Intro.h"
#include "platform/Ticks.h"
#include <GL/gl.h>

namespace {

// The 3D band: 50 pixels above the bottom edge, 270 pixels shorter than the client.
constexpr int BandBottom = 50;
constexpr int BandHeightCut = 270;

}  // namespace

CIntro::CIntro(const char* title, unsigned width, unsigned height, bool fullscreen,
               platform::InstanceHandle instance, IntroOptions options)
    : COpenGL(title, width, height, fullscreen, instance), clock(std::move(options.clock))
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

void CIntro::LoadLogo() {}

void CIntro::LoadMusic(bool) {}

void CIntro::LoadFont() {}

void CIntro::ReleaseAssets() {}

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

    glViewport(0, BandBottom, static_cast<GLsizei>(w), static_cast<GLsizei>(h - BandHeightCut));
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
