// Three pages of centred text lines that fade in and out in turn.
#include <GL/gl.h>
#include <cstring>
#include "intro/BitmapFont.h"
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "intro/Texts.h"

namespace {

constexpr int32_t FadeTime = 1500;                                 // ms of a fade-in or a fade-out
constexpr int32_t StandTime = 4000;                                // ms from a page's start to its fade-out
constexpr float FadeFactor = 1.0f / static_cast<float>(FadeTime);  // alpha per ms

// Each character is white along its top edge and purple along its bottom edge.
constexpr float TopColour[3] = {1.0f, 1.0f, 1.0f};
constexpr float BottomColour[3] = {0.7f, 0.0f, 0.7f};

// Left edge of a line of this many pixels centred on the client, rounded down.
int CentredLeft(int clientWidth, int lineWidth)
{
    const int spare = clientWidth - lineWidth;
    return spare >= 0 ? spare / 2 : -((1 - spare) / 2);
}

}  // namespace

void CIntro::DrawTextPages()
{
    if (!font)
        return;
    if (!pages.started) {
        pages.pageStart = elapsed;
        pages.started = true;
    }
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);

    const int32_t dt = static_cast<int32_t>(elapsed - pages.pageStart);
    if (pages.pageFadingIn) {
        if (pages.pageAlpha < 1.0f)  // once full it stays full until the fade-out
            pages.pageAlpha = static_cast<float>(dt) * FadeFactor;
    } else {
        pages.pageAlpha = 1.0f - static_cast<float>(dt) * FadeFactor;
    }

    // Lines stand two cell heights apart, the first one two cell heights into the band.
    const int glyphWidth = font->GetGlyphWidth();
    const int lineStep = 2 * font->GetGlyphHeight();
    const TextPage& page = textPages[pages.pageIndex];
    int y = BandTop + lineStep;
    for (int i = 0; i < page.lineCount; ++i) {
        const char* line = pageLines[page.firstLine + i];
        const int x = CentredLeft(static_cast<int>(GetWidth()), static_cast<int>(std::strlen(line)) * glyphWidth);
        DrawTextLine(line, x, y, pages.pageAlpha);
        y += lineStep;
    }

    // The stand test comes first, so a fade-out that overruns it restarts its own clock.
    if (dt > StandTime) {
        pages.pageStart = elapsed;
        pages.pageFadingIn = false;
    } else if (!pages.pageFadingIn && dt > FadeTime) {
        pages.pageStart = elapsed;
        pages.pageIndex = (pages.pageIndex + 1) % PageCount;
        pages.pageFadingIn = true;
        pages.pageAlpha = 0.0f;
    }
    glPopAttrib();
}

void CIntro::DrawTextLine(const char* line, int x, int y, float alpha)
{
    if (!font || !line)
        return;
    const int w = font->GetGlyphWidth();
    const int h = font->GetGlyphHeight();
    for (const char* c = line; *c != '\0'; ++c) {
        glBindTexture(GL_TEXTURE_2D, font->GetGlyph(*c));
        glBegin(GL_QUADS);
        glColor4f(TopColour[0], TopColour[1], TopColour[2], alpha);
        glTexCoord2i(0, 1);
        glVertex2i(x, y);
        glColor4f(BottomColour[0], BottomColour[1], BottomColour[2], alpha);
        glTexCoord2i(0, 0);
        glVertex2i(x, y + h);
        glTexCoord2i(1, 0);
        glVertex2i(x + w, y + h);
        glColor4f(TopColour[0], TopColour[1], TopColour[2], alpha);
        glTexCoord2i(1, 1);
        glVertex2i(x + w, y);
        glEnd();
        x += w;
    }
}
