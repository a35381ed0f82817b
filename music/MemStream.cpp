#include "music/MemStream.h"

#include <cstring>

#include "music/Loader.h"
#include "music/Stream.h"

const uint8_t* memBase = nullptr;
int32_t memSize = 0;
int32_t memPosition = 0;

int32_t MemOpen(const void* name)
{
    memBase = static_cast<const uint8_t*>(name);
    memPosition = 0;
    return 1;
}

void MemClose(int32_t) { }

// Copies what is left between the position and the end, never more; a negative count,
// a negative size or a missing block deliver nothing.
int32_t MemRead(void* buffer, int32_t count, int32_t)
{
    if (count <= 0 || !memBase || !buffer || memPosition < 0 || memPosition >= memSize)
        return 0;
    if (int64_t(memPosition) + count >= memSize)
        count = memSize - memPosition;
    memcpy(buffer, memBase + memPosition, size_t(count));
    memPosition += count;
    return count;
}

// Clamps to the end as the format expects, and to 0 so that no read starts before the block.
void MemSeek(int32_t, int32_t offset, uint8_t origin)
{
    int64_t position = memPosition;
    switch (origin) {
    case SeekFromStart: position = offset; break;
    case SeekFromCurrent: position += offset; break;
    case SeekFromEnd: position = int64_t(memSize) + offset; break;
    default: break;
    }
    if (position > memSize)
        position = memSize;
    if (position < 0)
        position = 0;
    memPosition = int32_t(position);
}

int32_t MemTell(int32_t)
{
    return memPosition;
}

XmModule* LoadModuleFromMemory(const void* data, int32_t size)
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
    memSize = size;
    return LoadModule(data);
}
