// The volume column of a pattern cell.
#pragma once
#include <cstdint>
#include "music/Channel.h"

// First tick of the row (called for a non-zero byte).
void ApplyVolumeColumn(XmChannel* channel, uint8_t volumeByte);
// Every later tick of the row.
void PlayVolumeColumnLaterTick(XmChannel* channel, uint8_t volumeByte);
