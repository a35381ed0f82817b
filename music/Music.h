// The intro's handle on the player: loads the built-in song and plays it until destroyed.
#pragma once
#include <cstdint>

#include "music/Module.h"

class CMusic {
public:
    CMusic();   // registers the memory-stream callbacks
    ~CMusic();  // stops playback and frees the song
    CMusic(const CMusic&) = delete;
    CMusic& operator=(const CMusic&) = delete;

    // Loads an XM file held in memory; the module stays null when it cannot be read.
    void Load(const void* data, int32_t size);
    // True when playback started.
    bool Play();

private:
    // Stops playback of the song if it plays, then frees it.
    void Unload();

    XmModule* module = nullptr;
};
