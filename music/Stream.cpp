/*
 * Forwards each stream operation to the registered callbacks, wrapping the integer handle in a
 * heap object that StreamOpen allocates and StreamClose frees. Calls use the set registered at
 * that moment, so the set that opened a file must stay registered until it is closed.
 */
#include "music/Stream.h"

#include <cstdlib>

static StreamCallbacks registry;

void RegisterStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                             StreamSeekCallback seek, StreamTellCallback tell)
{
    if (open && close && read && seek && tell)
        registry = StreamCallbacks{open, close, read, seek, tell};
    else
        registry = StreamCallbacks{};
}

bool StreamCallbacksComplete()
{
    return registry.open && registry.close && registry.read && registry.seek && registry.tell;
}

StreamFile* StreamOpen(const void* name)
{
    // Checking one callback is enough, since registration stores all five or none.
    if (!registry.open)
        return nullptr;
    auto* file = static_cast<StreamFile*>(calloc(1, sizeof(StreamFile)));
    if (!file)
        return nullptr;
    file->handle = registry.open(name);
    // Zero means the open failed, so the wrapper is freed and no close callback runs.
    if (file->handle == 0) {
        free(file);
        return nullptr;
    }
    return file;
}

void StreamClose(StreamFile* file)
{
    if (!file)
        return;
    if (registry.close)
        registry.close(file->handle);
    free(file);
}

int32_t StreamRead(void* buffer, int32_t count, StreamFile* file)
{
    if (!file || !registry.read)
        return 0;
    return registry.read(buffer, count, file->handle);
}

void StreamSeek(StreamFile* file, int32_t offset, uint8_t origin)
{
    if (file && registry.seek)
        registry.seek(file->handle, offset, origin);
}

int32_t StreamTell(StreamFile* file)
{
    // This 0 looks the same as a position at the start.
    if (!file || !registry.tell)
        return 0;
    return registry.tell(file->handle);
}
