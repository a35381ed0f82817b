// The wave-out calls the Windows device makes, through a table that a test can fill with
// its own (to hold the device's every path without a sound card); the exe uses the system's.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

struct WaveOutCalls {
    MMRESULT(WINAPI* open)(LPHWAVEOUT, UINT, LPCWAVEFORMATEX, DWORD_PTR, DWORD_PTR, DWORD);
    MMRESULT(WINAPI* prepareHeader)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* write)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* getPosition)(HWAVEOUT, LPMMTIME, UINT);
    MMRESULT(WINAPI* reset)(HWAVEOUT);
    MMRESULT(WINAPI* unprepareHeader)(HWAVEOUT, LPWAVEHDR, UINT);
    MMRESULT(WINAPI* close)(HWAVEOUT);
    uint32_t (*ticks)();  // the tick count (platform/Ticks.h), which paces reopening a lost device
};

// The calls the device makes: the system's, unless a test has put its own in.
extern WaveOutCalls waveOutCalls;
