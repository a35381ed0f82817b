// Threads on Win32: CreateThread, raised to time-critical priority.
#include "platform/Thread.h"

#include <windows.h>

namespace platform {

struct Thread {
    HANDLE handle;
};

namespace {

// Gives the plain entry function the signature CreateThread needs; the thread's parameter is the
// function pointer itself, so nothing is allocated for it.
DWORD WINAPI ThreadStart(LPVOID entry)
{
    reinterpret_cast<void (*)()>(entry)();
    return 0;
}

}  // namespace

Thread* StartTimeCriticalThread(void (*entry)())
{
    HANDLE handle = CreateThread(nullptr, 0, ThreadStart, reinterpret_cast<LPVOID>(entry), 0, nullptr);
    if (!handle)
        return nullptr;
    SetThreadPriority(handle, THREAD_PRIORITY_TIME_CRITICAL);
    return new Thread{handle};
}

void JoinThread(Thread* thread)
{
    if (!thread)
        return;
    // Blocks until entry returns, so the caller must first have told it to end.
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
    delete thread;
}

void Sleep(uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}

}  // namespace platform
