// Message boxes on SDL; without a display the text goes to standard error instead.
#include "platform/MessageBox.h"
#include <SDL.h>
#include <cstdio>

namespace platform {

MessageBoxResult ShowMessageBox(const char* text, const char* caption, MessageBoxStyle style)
{
    const bool question = style == MessageBoxStyle::YesNo;
    const SDL_MessageBoxButtonData questionButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
    };
    const SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2, "OK"},
    };
    SDL_MessageBoxData box{};
    box.flags = question ? SDL_MESSAGEBOX_INFORMATION : SDL_MESSAGEBOX_WARNING;
    box.title = caption;
    box.message = text;
    box.numbuttons = question ? 2 : 1;
    box.buttons = question ? questionButtons : okButton;

    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // No display to show it on: say it where a person can still read it.
        std::fprintf(stderr, "%s: %s\n", caption, text);
        return question ? MessageBoxResult::No : MessageBoxResult::Ok;
    }
    if (!question)
        return MessageBoxResult::Ok;
    return pressed == 1 ? MessageBoxResult::Yes : MessageBoxResult::No;
}

}  // namespace platform
