// The process entry on SDL systems: there is no instance handle, and the command line is ignored.
#include "platform/Entry.h"

int main(int, char**)
{
    return ProgramMain(nullptr);
}
