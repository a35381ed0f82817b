// Two running rainbow lines along the edges of the 3D band.
#include "intro/Intro.h"

void CIntro::DrawBars() {}
