#include "music/Voice.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "music/Envelopes.h"
#include "music/Mixer.h"

namespace {

// 1/768 in single precision: 768 linear periods to the octave.
constexpr float LinearOctaveExponent = 1.0f / 768.0f;
constexpr int32_t LinearMiddlePeriod = 4608;  // C-4 at 8363 Hz
constexpr double LinearMiddleFrequency = 8363.0;
constexpr int64_t AmigaClock = 14317056;
// Steps stay below 256 samples per output frame, far above any pitch a song can mean, so
// that no step arithmetic of the mixer can overflow.
constexpr int64_t MaxStepWhole = 255;
// 2^35: volume 64 x envelope 64 x fade-out 65536 x global volume 64 x 255 / 2^35 gives 127.
constexpr double VolumeProductRange = 34359738368.0;

// Moves the channel onto the other voice of its pair, leaving the old note to ramp down.
void MoveToTwinVoice(XmChannel* c)
{
    const auto slot = static_cast<int32_t>(c->voice - mixVoices);
    const int32_t twinSlot = slot < TwinVoiceDistance ? slot + TwinVoiceDistance : slot - TwinVoiceDistance;
    MixVoice* twin = &mixVoices[twinSlot];
    *twin = *c->voice;
    twin->index = twinSlot;
    c->voice->volume = 0;
    c->voice->gainLeft = 0;
    c->voice->gainRight = 0;
    c->voice = twin;
}

void StartVoice(MixVoice* v, XmSample* sample)
{
    v->sample = sample;
    const uint64_t loopEnd = static_cast<uint64_t>(sample->loopStart) + sample->loopLength;
    if (v->startOffset >= loopEnd)
        v->startOffset = 0;
    v->samplePos = static_cast<int32_t>(v->startOffset);
    v->samplePosFrac = 0;
    v->playDirection = PlayForward;
    v->startOffset = 0;
    v->appliedLeft = 0;
    v->appliedRight = 0;
    v->rampRemaining = 0;
}

// Panning 0 is full left, 255 full right: each side gets the voice's volume in proportion to
// how far the panning lies towards it.
void SetGains(MixVoice* v)
{
    v->gainLeft = (MaxPanning - v->pan) * v->volume / MaxPanning;
    v->gainRight = v->pan * v->volume / MaxPanning;
}

void SetVolume(MixVoice* v, const XmChannel* c, const XmModule* m)
{
    const double volume = static_cast<double>(c->volume + c->volumeDelta) * c->volEnvValue * c->fadeoutVolume
                          * m->globalVolume * 255.0 / VolumeProductRange;
    v->volume = static_cast<int32_t>(volume);
    SetGains(v);
}

void SetPanning(MixVoice* v, const XmChannel* c)
{
    // The envelope swings the panning by up to 4 x 32 at the centre and not at all at the edges.
    const int32_t room = (PanningCentre - std::abs(c->panning - PanningCentre)) / 32;
    const int32_t pan = std::clamp(c->panning + room * (c->panEnvValue - EnvelopeCentre), 0, MaxPanning);
    v->pan = pan;
    SetGains(v);
}

void SetPitch(MixVoice* v, const XmChannel* c, const XmModule* m)
{
    if (outputRate <= 0)
        return;
    const int64_t rate = outputRate;
    const int64_t frequency = std::min(VoiceFrequency(m->flags & LinearFrequencies, c->period, c->periodDelta),
                                       rate * (MaxStepWhole + 1) - 1);
    v->stepWhole = static_cast<int32_t>(frequency / rate);
    v->stepFrac = static_cast<uint32_t>(((frequency % rate) << 32) / rate);
}

}  // namespace

int64_t VoiceFrequency(bool linearFrequencies, int32_t period, int32_t periodDelta)
{
    double frequency;
    if (linearFrequencies) {
        // A positive periodDelta raises the pitch in this mode.
        const int64_t exponent = LinearMiddlePeriod - static_cast<int64_t>(period) + periodDelta;
        frequency = LinearMiddleFrequency * std::exp2(exponent * static_cast<double>(LinearOctaveExponent));
    } else {
        const int64_t sum = static_cast<int64_t>(period) + periodDelta;
        frequency = sum == 0 ? 0.0 : static_cast<double>(AmigaClock / sum);
    }
    // Held to a range that converts safely; the caller caps the top to what the mixer steps.
    frequency = std::clamp(frequency, static_cast<double>(MinFrequency), 4.0e18);
    return static_cast<int64_t>(frequency);
}

void UpdateVoice(XmChannel* c, XmSample* sample, const XmModule* m)
{
    if (static_cast<int64_t>(c->period) + c->periodDelta == 0)
        c->updateFlags &= ~UpdatePitch;
    if (c->updateFlags & StartSample) {
        if (c->voice->sample != nullptr)
            MoveToTwinVoice(c);
        StartVoice(c->voice, sample);
    }
    if (c->updateFlags & UpdateVolume)
        SetVolume(c->voice, c, m);
    if (c->updateFlags & UpdatePanning)
        SetPanning(c->voice, c);
    if (c->updateFlags & UpdatePitch)
        SetPitch(c->voice, c, m);
    if (c->updateFlags & RewindVoice) {
        c->voice->samplePos = 0;
        c->voice->samplePosFrac = 0;
        c->voice->startOffset = 0;
    }
}
