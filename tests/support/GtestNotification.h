// GoogleTest's start signal for its threads, on a Windows event. The win32-thread compiler
// that builds the shipped exe has no std::mutex or std::condition_variable, the only things
// GoogleTest's own version of this class needs; the Windows build includes this header first
// in every test source and links GtestNotification.cpp into GoogleTest. The event stays an
// opaque handle here: <windows.h> in every test would bring its macros (FreeModule) along.
#pragma once

namespace testing::internal {

class Notification {
public:
    Notification();
    ~Notification();
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify();
    void WaitForNotification();

private:
    void* event;
};

}  // namespace testing::internal

#define GTEST_HAS_NOTIFICATION_ 1
