// The logo stretched across the top of the client area.
#include <GL/gl.h>
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "shell/Texture.h"

void CIntro::DrawLogo()
{
    if (!logo)
        return;  // the image did not decode: the top stays black
    const int right = static_cast<int>(GetWidth()) - 1;
    const int bottom = BandTop - 1;

    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    BindTexture(*logo);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Texture rows are stored bottom first, so t = 1 puts the image's top row at the top.
    glBegin(GL_QUADS);
    glTexCoord2i(0, 1);
    glVertex2i(0, 0);
    glTexCoord2i(0, 0);
    glVertex2i(0, bottom);
    glTexCoord2i(1, 0);
    glVertex2i(right, bottom);
    glTexCoord2i(1, 1);
    glVertex2i(right, 0);
    glEnd();
    glPopAttrib();
}
