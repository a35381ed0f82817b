// The logo stretched across the top of the client area.
#include "intro/Intro.h"

void CIntro::DrawLogo() {}
