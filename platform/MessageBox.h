// Modal message boxes. Without a display the text goes to standard error instead.
#pragma once

namespace platform {

enum class MessageBoxStyle { YesNo, OkExclamation };
enum class MessageBoxResult { Yes, No, Ok };

// Return is the default button (Yes for a question), Escape answers No. On Windows the
// question is a Yes/No box, which has no Cancel button: there Escape does not answer it
// (Wine's box takes it as No); N and Y do.
// When no box can be shown the text is printed and the answer is No (or Ok).
MessageBoxResult ShowMessageBox(const char* text, const char* caption, MessageBoxStyle style);

}  // namespace platform
