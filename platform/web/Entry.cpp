// The process entry in a web page: runs the program once and tells the page how it ended.
#include "platform/Entry.h"
#include "platform/web/PageServices.h"

int main()
{
    const int exitCode = ProgramMain(nullptr);
    PageProgramEnded(exitCode);
    return exitCode;
}
