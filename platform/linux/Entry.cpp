// The process entry on Linux: there is no instance handle, and the command line is ignored.
#include "platform/Entry.h"

int main(int, char**)
{
    return ProgramMain(nullptr);
}
