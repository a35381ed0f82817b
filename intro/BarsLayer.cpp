// Two running rainbow lines along the edges of the 3D band.
#include <GL/gl.h>
#include <algorithm>
#include "intro/Intro.h"
#include "intro/Layout.h"

namespace {

// The pattern slides one client width in this many milliseconds, then starts over.
constexpr uint32_t BarPeriod = 2000;
constexpr int RampPhases = 8;
// The black-to-red and red-to-black phases take about 100 points together; the six colour
// phases between them share the rest of the width.
constexpr float EdgeRampStep = 0.02f;
constexpr int EdgeAllowance = 100;
constexpr int ColourPhases = 6;

void SetRampColour(int phase, float v)
{
    switch (phase) {
    case 0: glColor4f(v, 0.0f, 0.0f, 1.0f); break;          // black to red
    case 1: glColor4f(1.0f, v, 0.0f, 1.0f); break;          // red to yellow
    case 2: glColor4f(1.0f - v, 1.0f, 0.0f, 1.0f); break;   // yellow to green
    case 3: glColor4f(0.0f, 1.0f, v, 1.0f); break;          // green to cyan
    case 4: glColor4f(0.0f, 1.0f - v, 1.0f, 1.0f); break;   // cyan to blue
    case 5: glColor4f(v, 0.0f, 1.0f, 1.0f); break;          // blue to magenta
    case 6: glColor4f(1.0f, 0.0f, 1.0f - v, 1.0f); break;   // magenta to red
    default: glColor4f(1.0f - v, 0.0f, 0.0f, 1.0f); break;  // red to black
    }
}

}  // namespace

void CIntro::DrawBars()
{
    const int width = static_cast<int>(GetWidth());
    const int height = static_cast<int>(GetHeight());
    if (!bars.started) {
        bars.barScale = static_cast<float>(width) / static_cast<float>(BarPeriod);
        bars.started = true;
    }
    int d = static_cast<int>(static_cast<float>(elapsed % BarPeriod) * bars.barScale);

    // A client narrower than the allowance would give no colour steps at all; keep one.
    const int colourPoints = std::max(1, (width - EdgeAllowance) / ColourPhases);
    const float colourStep = 1.0f / static_cast<float>(colourPoints);
    int phase = 0;
    float v = 0.0f;
    float step = EdgeRampStep;

    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    for (int i = 0; i < width; ++i) {
        SetRampColour(phase, v);
        glVertex2i(width - d, BandTop);            // upper line, moving left
        glVertex2i(d, height - BandBottomMargin);  // lower line, moving right
        v += step;
        ++d;
        if (v > 1.0f) {
            phase = (phase + 1) % RampPhases;
            v = 0.0f;
            step = (phase == 0 || phase == RampPhases - 1) ? EdgeRampStep : colourStep;
        }
        if (d > width)
            d = 0;
    }
    glEnd();
    glPopAttrib();
}
