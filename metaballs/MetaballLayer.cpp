// The lit, turning metaball object in the middle band.
#include "intro/Intro.h"

void CIntro::DrawMetaballs() {}
