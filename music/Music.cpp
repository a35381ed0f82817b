#include "music/Music.h"

#include "music/Loader.h"
#include "music/MemStream.h"
#include "music/Output.h"
#include "music/Player.h"
#include "music/Stream.h"

CMusic::CMusic()
{
    RegisterStreamCallbacks(MemOpen, MemClose, MemRead, MemSeek, MemTell);
}

CMusic::~CMusic()
{
    Unload();
}

void CMusic::Load(const void* data, int32_t size)
{
    Unload();  // a second load replaces the first song
    module = LoadModuleFromMemory(data, size);
}

bool CMusic::Play()
{
    return StartPlayback(module);
}

void CMusic::Unload()
{
    if (!module)
        return;
    if (module == currentModule)
        StopPlayback(module);  // the playback thread reads the module until it stops
    FreeModule(module);
    module = nullptr;
}
