// What an XM file's bytes mean where the loader reads them and the tools write them: the values
// the format fixes, once. (The loaded song's own values are in music/Module.h.)
#pragma once
#include <cstdint>

constexpr char XmSignature[] = "Extended Module: ";
constexpr int32_t XmSignatureLength = 17;
constexpr uint16_t XmVersion = 0x0104;
constexpr int32_t XmHeaderOffset = 60;  // the header size field, then the song header
constexpr int32_t XmSampleHeaderSize = 40;
constexpr int32_t XmPatternHeaderSize = 9;

// A cell's note byte: 0 none, 1..XmHighestNote a note, XmKeyOffNote releases the key.
constexpr uint8_t XmHighestNote = 96;
constexpr uint8_t XmKeyOffNote = 97;

// Sample type bits.
constexpr uint8_t XmSampleForwardLoop = 0x01;
constexpr uint8_t XmSamplePingPongLoop = 0x02;
constexpr uint8_t XmSampleSixteenBit = 0x10;

// A packed cell's first byte: the flag, and which of the five bytes follow.
constexpr uint8_t XmPackedCell = 0x80;
constexpr uint8_t XmPackedNote = 0x01;
constexpr uint8_t XmPackedInstrument = 0x02;
constexpr uint8_t XmPackedVolume = 0x04;
constexpr uint8_t XmPackedEffect = 0x08;
constexpr uint8_t XmPackedParam = 0x10;
