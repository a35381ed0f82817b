// The volume column of a pattern cell.
#pragma once
#include <cstdint>
#include "music/Channel.h"

// First tick of the row (called for a non-zero byte).
void ApplyVolumeColumn(XmChannel* channel, uint8_t volumeByte);
// Every later tick of the row.
void PlayVolumeColumnLaterTick(XmChannel* channel, uint8_t volumeByte);

// Volume up or down by amount, kept within 0..64, and the volume update.
void SlideVolumeUp(XmChannel* channel, int32_t amount);
void SlideVolumeDown(XmChannel* channel, int32_t amount);
