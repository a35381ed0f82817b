// The program's own entry: the system's process entry calls it with the program instance and
// returns its result as the exit code. The command line is not passed on.
#pragma once
#include "platform/Window.h"

int ProgramMain(platform::InstanceHandle instance);
