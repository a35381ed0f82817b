// Three pages of centred text lines that fade in and out in turn.
#include "intro/Intro.h"

void CIntro::DrawTextPages() {}

void CIntro::DrawTextLine(const char*, int, int, float) {}
