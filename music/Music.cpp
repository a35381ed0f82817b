#include "music/Music.h"

#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Output.h"
#include "music/Stream.h"

CMusic::CMusic()
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
}

CMusic::~CMusic()
{
    if (module)
        FreeModule(module);
}

void CMusic::Load(const void* data, int32_t size)
{
    if (module)
        FreeModule(module);  // a second load replaces the first song
    module = LoadModuleFromMemory(data, size);
}

bool CMusic::Play()
{
    return StartPlayback(module);
}
