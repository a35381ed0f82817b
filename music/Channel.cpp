// The channel records and the helpers every part of the sequencer uses on them.
#include "music/Channel.h"

#include <algorithm>
#include <cstring>

#include "music/Mixer.h"

XmChannel xmChannels[MaxChannels];
const XmInstrument EmptyInstrument{};

void ResetChannels(int32_t count)
{
    // A negative count clears nothing, and one above MaxChannels stops at the end of the array.
    const int32_t channels = std::clamp<int32_t>(count, 0, MaxChannels);
    // This wipes the voice pointers too, so the loop that sets them has to come after it.
    memset(static_cast<void*>(xmChannels), 0, sizeof(XmChannel) * size_t(channels));
    for (int32_t i = 0; i < channels; ++i)
        xmChannels[i].voice = &mixVoices[i];
}

void ResetInstrumentState(XmChannel* c, const XmSample* sample)
{
    c->volume = sample->volume;
    c->panning = sample->panning;
    c->volEnvValue = EnvelopeTop;
    c->panEnvValue = EnvelopeCentre;
    c->volEnvTick = 0;
    c->volEnvPoint = 0;
    c->volEnvStep = 0;
    c->panEnvTick = 0;
    c->panEnvPoint = 0;
    c->panEnvStep = 0;
    c->volEnvDone = 0;
    c->panEnvDone = 0;
    c->keyOff = 0;
    c->fadeoutVolume = FullFadeout;
    c->autoVibratoPosition = 0;
    c->autoVibratoTicks = 0;
    c->tremorCounter = 0;
    // Waveforms 4..7 keep their phase across notes.
    if ((c->waveControl & 0x0F) < 4)
        c->vibratoPosition = 0;
    // The high nibble belongs to tremolo and the low one to vibrato: 0x40 keeps the tremolo phase
    // but restarts the vibrato.
    if ((c->waveControl >> 4) < 4)
        c->tremoloPosition = 0;
    c->updateFlags |= UpdateVolume | UpdatePanning;
}

void SlideVolumeUp(XmChannel* c, int32_t amount)
{
    // A volume that Cxx set above 64 drops to 64 here, even when amount is 0.
    c->volume = std::min(c->volume + amount, MaxVolume);
    c->updateFlags |= UpdateVolume;
}

void SlideVolumeDown(XmChannel* c, int32_t amount)
{
    // The floor is 0: volume 3 less 5 gives 0, not -2.
    c->volume = std::max(c->volume - amount, 0);
    c->updateFlags |= UpdateVolume;
}
