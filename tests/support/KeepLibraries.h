// Keeps every library the process has loaded so far loaded until it exits.
#pragma once

// SDL unloads the GL driver's libraries with each window, and memory still held by their
// globals is then reported by the leak checker from a library it can no longer name (so no
// suppression can match it). Kept loaded, that memory stays reachable, and a leak of ours is
// still reported. Does nothing outside address-sanitizer builds.
void KeepLoadedLibraries();
