// One line of text running right to left on a travelling sine wave.
#include <GL/gl.h>
#include <cmath>
#include <cstring>
#include "intro/BitmapFont.h"
#include "intro/Intro.h"
#include "intro/Texts.h"

namespace {

constexpr int WaveCentreLine = 460;  // y of the wave's centre line
// The speed covers this many glyph widths plus the client width per period; the remainder
// by the period never comes into play while passes restart on time.
constexpr int32_t ScrollPeriod = 60000;
constexpr double ScrollPeriodGlyphs = 360.0;

constexpr float WaveAmplitude = 80.0f;
constexpr float WaveLength = 1.5f;       // phase divisor of the sine
constexpr float CharPhaseStep = 0.5f;    // phase from one character to the next
constexpr float FramePhaseStep = 0.05f;  // phase the wave travels per drawn frame
// The texture coordinates leave a margin on every side of the glyph.
constexpr float TexLow = 0.05f;
constexpr float TexHigh = 0.95f;

}  // namespace

void CIntro::DrawScroller()
{
    if (!font)
        return;
    const int width = static_cast<int>(GetWidth());
    const int glyphWidth = font->GetGlyphWidth();
    if (!scroller.started) {
        const double distance = static_cast<double>(glyphWidth) * ScrollPeriodGlyphs + width;
        scroller.scrollSpeed = static_cast<float>(distance) / static_cast<float>(ScrollPeriod);
        scroller.scrollStart = elapsed;
        scroller.started = true;
    }
    const int32_t t = static_cast<int32_t>(elapsed - scroller.scrollStart);

    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);

    const int x = width - static_cast<int>(static_cast<float>(t % ScrollPeriod) * scroller.scrollSpeed);
    const int textWidth = static_cast<int>(std::strlen(scrollText)) * glyphWidth * 2;
    if (x + textWidth < 0)
        scroller.scrollStart = elapsed;  // all of it has passed the left edge: next frame starts over
    DrawWaveText(scrollText, x, WaveCentreLine);
    glPopAttrib();
}

void CIntro::DrawWaveText(const char* text, int x, int y)
{
    if (font && text) {
        const float w = static_cast<float>(font->GetGlyphWidth());
        const float h = static_cast<float>(font->GetGlyphHeight());
        const int advance = 2 * font->GetGlyphWidth();
        const int width = static_cast<int>(GetWidth());
        const float y0 = static_cast<float>(y);
        float c = scroller.wavePhase;
        for (const char* ch = text; *ch != '\0'; ++ch) {
            glPushMatrix();
            const float s1 = std::sin(c / WaveLength);
            const float next = c + CharPhaseStep;
            const float s2 = std::sin(next / WaveLength);
            // The right edge is lifted to the next character's wave height: one unbroken band.
            const float e = (s2 - s1) * WaveAmplitude;
            glTranslatef(static_cast<float>(x), y0 - WaveAmplitude * s1, 0.0f);
            glBindTexture(GL_TEXTURE_2D, font->GetGlyph(*ch));

            // Red to magenta along the top edge with the wave, yellow to white along the bottom.
            const float g = (s1 + 1.0f) * 0.5f;
            glBegin(GL_QUADS);
            glColor4f(1.0f, 0.0f, g, 1.0f);
            glTexCoord2f(TexLow, TexHigh);
            glVertex2f(-w, -h);
            glTexCoord2f(TexHigh, TexHigh);
            glVertex2f(w, -h - e);
            glColor4f(1.0f, 1.0f, g + 0.5f, 1.0f);
            glTexCoord2f(TexHigh, TexLow);
            glVertex2f(w, h - e);
            glTexCoord2f(TexLow, TexLow);
            glVertex2f(-w, h);
            glEnd();
            glPopMatrix();

            c = next;
            x += advance;
            if (x - advance > width)
                break;  // one character past the right edge is enough
        }
    }
    scroller.wavePhase += FramePhaseStep;
}
