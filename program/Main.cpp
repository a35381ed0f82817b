// Process entry: ask for full screen, run the intro until Escape or close, report start-up failures.
#include "intro/Intro.h"
#include "intro/Layout.h"
#include "platform/Entry.h"
#include "platform/MessageBox.h"

namespace {

constexpr int FailureExitCode = -1;

}  // namespace

int ProgramMain(platform::InstanceHandle instance)
{
    using namespace platform;
    const bool fullscreen
        = ShowMessageBox("Run in Fullscreen?", "Quillarion", MessageBoxStyle::YesNo) == MessageBoxResult::Yes;

    CIntro* intro = nullptr;
    const char* failure = nullptr;
    try {
        intro = new CIntro(IntroTitle, ClientWidth, ClientHeight, fullscreen, instance);
    } catch (EOpenGL error) {
        failure = error.GetText();
    }
    // The box waits for the user outside the handler, with nothing of the exception alive.
    if (failure) {
        ShowMessageBox(failure, "ERROR", MessageBoxStyle::OkExclamation);
        return FailureExitCode;
    }
    const int exitCode = intro->Run();
    delete intro;
    return exitCode;
}
