/*
 * Blocks threads until another one signals, through a kernel event the object owns.
 */
#include "tests/support/GtestNotification.h"

#include <windows.h>

namespace testing::internal {

// Manual reset: a wait begun after Notify still returns at once.
Notification::Notification() : event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) { }

Notification::~Notification()
{
    CloseHandle(event);
}

void Notification::Notify()
{
    SetEvent(event);
}

void Notification::WaitForNotification()
{
    WaitForSingleObject(event, INFINITE);
}

}  // namespace testing::internal
