#include "music/VolumeColumn.h"
#include <algorithm>
#include "music/Modulators.h"

namespace {

// Panning slides of the volume column are not clamped to 0..255 (the voice clamps the final
// panning); this far wider bound only keeps endless slides from overflowing.
constexpr int32_t PanningSlideLimit = 1 << 16;

void SlidePanning(XmChannel* c, int32_t amount)
{
    c->panning = std::clamp(c->panning + amount, -PanningSlideLimit, PanningSlideLimit);
    c->updateFlags |= UpdatePanning;
}

}  // namespace

void ApplyVolumeColumn(XmChannel* c, uint8_t byte)
{
    const int32_t y = byte & 0x0F;
    if (byte >= 0x10 && byte <= 0x50) {
        c->volume = byte - 0x10;
        c->updateFlags |= UpdateVolume;
        return;
    }
    switch (byte >> 4) {
    case 0x6:  // slide down, on every tick
    case 0x8:  // fine slide down, first tick only
        SlideVolumeDown(c, y);
        break;
    case 0x7:
    case 0x9: SlideVolumeUp(c, y); break;
    case 0xA: c->vibratoSpeed = static_cast<uint8_t>(y); break;
    case 0xB: c->vibratoDepth = static_cast<uint8_t>(y); break;
    case 0xC:
        c->panning = y * 16;
        c->updateFlags |= UpdatePanning;
        break;
    case 0xD: SlidePanning(c, -y); break;
    case 0xE: SlidePanning(c, y); break;
    case 0xF:  // tone portamento toward the cell's note
        if (y != 0)
            c->portaSpeed = static_cast<uint8_t>(y * 16);
        c->portaTarget = c->notePeriod;
        c->updateFlags &= ~StartSample;
        break;
    default:  // 0x01..0x0F, 0x51..0x5F
        break;
    }
}

void PlayVolumeColumnLaterTick(XmChannel* c, uint8_t byte)
{
    const int32_t y = byte & 0x0F;
    switch (byte >> 4) {
    case 0x6: SlideVolumeDown(c, y); break;
    case 0x7: SlideVolumeUp(c, y); break;
    case 0xB:
        c->vibratoDepth = static_cast<uint8_t>(y);
        ApplyVibrato(c);
        AdvanceVibrato(c);
        break;
    case 0xD: SlidePanning(c, -y); break;
    case 0xE: SlidePanning(c, y); break;
    case 0xF: StepTonePortamento(c); break;
    default: break;
    }
}
