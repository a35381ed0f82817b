// The memory stream: serves one byte block held in memory (the built-in song) through
// the stream callbacks. One memory stream at a time; the handle is ignored.
#pragma once
#include <cstdint>

struct XmModule;

// Written by LoadModuleFromMemory and the stream callbacks, on the main thread while a song loads.
extern const uint8_t* memBase;  // first byte of the block (MemOpen)
extern int32_t memSize;         // set by the owner before opening
extern int32_t memPosition;     // 0..memSize (MemOpen, MemRead, MemSeek)

int32_t MemOpen(const void* name);  // name is the block's address; always handle 1
void MemClose(int32_t handle);
int32_t MemRead(void* buffer, int32_t count, int32_t handle);
void MemSeek(int32_t handle, int32_t offset, uint8_t origin);
int32_t MemTell(int32_t handle);

// Loads size bytes of XM data held in memory through this stream (registering its callbacks);
// null when they are not a playable XM file.
XmModule* LoadModuleFromMemory(const void* data, int32_t size);
