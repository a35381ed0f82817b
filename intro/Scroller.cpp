// One line of text running right to left on a travelling sine wave.
#include "intro/Intro.h"

void CIntro::DrawScroller() {}

void CIntro::DrawWaveText(const char*, int, int) {}
