// The process entry on Windows: the GUI entry point hands over the instance; the command
// line is ignored.
#include "platform/Entry.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return ProgramMain(instance);
}
