// Message boxes as the page's own dialog.
#include "platform/MessageBox.h"
#include "platform/web/PageServices.h"

namespace platform {

MessageBoxResult ShowMessageBox(const char* text, const char* caption, MessageBoxStyle style)
{
    // Any style other than YesNo is passed to the page as 0, a plain notice.
    const bool question = style == MessageBoxStyle::YesNo;
    const bool yes = PageMessageBox(text, caption, question ? 1 : 0) != 0;
    // The page's answer is dropped here, so even a 0 from a notice comes back as Ok, never No.
    if (!question)
        return MessageBoxResult::Ok;
    return yes ? MessageBoxResult::Yes : MessageBoxResult::No;
}

}  // namespace platform
