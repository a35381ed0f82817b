// The stream layer: everything the loader reads goes through one process-wide set of
// five callbacks, so the player never touches files itself.
#pragma once
#include <cstdint>

using StreamOpenCallback = int32_t (*)(const void* name);  // handle, 0 on failure
using StreamCloseCallback = void (*)(int32_t handle);
using StreamReadCallback = int32_t (*)(void* buffer, int32_t count, int32_t handle);
using StreamSeekCallback = void (*)(int32_t handle, int32_t offset, uint8_t origin);
using StreamTellCallback = int32_t (*)(int32_t handle);

// Seek origins.
constexpr uint8_t SeekFromStart = 0;
constexpr uint8_t SeekFromCurrent = 1;
constexpr uint8_t SeekFromEnd = 2;

struct StreamCallbacks {
    StreamOpenCallback open;
    StreamCloseCallback close;
    StreamReadCallback read;
    StreamSeekCallback seek;
    StreamTellCallback tell;
};

struct StreamFile {
    int32_t handle;
};

// All five non-null replace the registry; any null clears all five.
void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                             StreamSeekCallback seek, StreamTellCallback tell);
// True when all five callbacks are registered.
bool StreamCallbacksComplete();

StreamFile* StreamOpen(const void* name);  // null when the registry is empty or open fails
void StreamClose(StreamFile* file);
int32_t StreamRead(void* buffer, int32_t count, StreamFile* file);  // bytes delivered
void StreamSeek(StreamFile* file, int32_t offset, uint8_t origin);
int32_t StreamTell(StreamFile* file);
