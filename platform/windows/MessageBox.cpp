// Message boxes on Win32: modal, without an owner window.
#include "platform/MessageBox.h"

#include <windows.h>

namespace platform {

MessageBoxResult ShowMessageBox(const char* text, const char* caption, MessageBoxStyle style)
{
    if (style == MessageBoxStyle::YesNo)
        return MessageBoxA(nullptr, text, caption, MB_YESNO) == IDYES ? MessageBoxResult::Yes : MessageBoxResult::No;
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION);
    return MessageBoxResult::Ok;
}

}  // namespace platform
