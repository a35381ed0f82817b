#include "music/Module.h"

XmSample EmptySample{};
