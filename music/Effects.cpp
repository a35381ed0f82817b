/*
 * Carries out the effect column of a pattern cell in two stages. The first-tick function stores
 * parameters in the channel, where for many effects a zero parameter means the stored value is
 * used again, and applies the effects that act at once. The later-tick function then moves period,
 * volume and panning from those stored values, so it relies on the first tick of the row having
 * run. Changes are mostly announced through updateFlags, which carry them to the voice afterwards;
 * clearing a flag is how an effect holds a new note back.
 */
#include "music/Effects.h"
#include <algorithm>
#include "music/Envelopes.h"
#include "music/Mixer.h"
#include "music/Modulators.h"
#include "music/Period.h"
#include "music/VolumeColumn.h"

namespace {

// 1xx never takes the period below this.
constexpr int32_t MinPortaUpPeriod = 56;
constexpr int32_t MaxGlobalVolume = 64;
// Linear periods per semitone.
constexpr int32_t LinearSemitone = 64;

int32_t High(uint8_t param)
{
    return param >> 4;
}
int32_t Low(uint8_t param)
{
    return param & 0x0F;
}

// The volume slide of A, 5 and 6: the high nibble slides up, else the low nibble down.
void SlideVolume(XmChannel* c)
{
    // The high nibble wins when both are set: 0x35 slides up by 3 and ignores the 5.
    if (High(c->volumeSlide) != 0)
        SlideVolumeUp(c, High(c->volumeSlide));
    else
        SlideVolumeDown(c, Low(c->volumeSlide));
}

// The 64-bit amount makes the sum 64-bit as well, so it cannot overflow before ClampPeriod limits
// it. No update flag is set here.
void MovePeriod(XmChannel* c, int64_t amount)
{
    c->period = ClampPeriod(c->period + amount);
}

// Arpeggio: the note itself, then x, then y semitones up, by tick mod 3.
void Arpeggio(const XmChannelStep& s, int32_t tick)
{
    XmChannel* c = s.channel;
    const uint8_t param = s.cell->param;
    // With parameter 0x47, ticks 1, 2, 3 and 4 give phases 1, 2, 0 and 1, that is 4 semitones, 7,
    // the plain note, then 4 again.
    const int32_t phase = tick % 3;
    if (phase != 0) {
        const int32_t semitones = phase == 1 ? High(param) : Low(param);
        if (s.module->flags & LinearFrequencies) {
            c->periodDelta = LinearSemitone * semitones;
        } else {
            const int32_t note = c->realNote;
            // Amiga periods are not evenly spaced, so a semitone has no fixed size; the offset is
            // the difference between two periods taken with the same finetune.
            c->periodDelta = AmigaPeriod(note + semitones, s.sample->finetune) - AmigaPeriod(note, s.sample->finetune);
        }
    }
    // Set in phase 0 as well, so that the voice returns to the plain note after an offset tick.
    c->updateFlags |= UpdatePitch;
}

// New volume of a multi retrigger, by the mode x of Rxy.
int32_t RetriggerVolume(int32_t volume, int32_t mode)
{
    // Results may leave 0..64, for example 64 * 2 = 128 or 4 - 16 = -12; MultiRetrigger clamps
    // them. The fractions round towards zero, so mode 6 turns 64 into 42.
    switch (mode) {
    case 1: return volume - 1;
    case 2: return volume - 2;
    case 3: return volume - 4;
    case 4: return volume - 8;
    case 5: return volume - 16;
    case 6: return volume * 2 / 3;
    case 7: return volume >> 1;
    case 9: return volume + 1;
    case 10: return volume + 2;
    case 11: return volume + 4;
    case 12: return volume + 8;
    case 13: return volume + 16;
    case 14: return volume * 3 / 2;
    case 15: return volume * 2;
    default: return volume;  // 0 and 8
    }
}

void MultiRetrigger(XmChannel* c, int32_t tick)
{
    // The zero test must come first, as tick % 0 is undefined. An interval of 3 fires on ticks 3,
    // 6 and so on.
    if (c->retrigInterval == 0 || tick % c->retrigInterval != 0)
        return;
    if (c->retrigVolumeMode != 0) {
        c->volume = std::clamp(RetriggerVolume(c->volume, c->retrigVolumeMode), 0, MaxVolume);
        c->updateFlags |= UpdateVolume;
    }
    c->updateFlags |= StartSample;
}

// 9xx: start the note further in, or, past the loop end, rewind the voice without starting.
void SampleOffset(const XmChannelStep& s)
{
    XmChannel* c = s.channel;
    // A zero parameter reuses the last offset, which is stored before scaling: 0x10 is kept as 16
    // and means 16 * 256 = 4096.
    if (s.cell->param != 0)
        c->sampleOffset = s.cell->param;
    const uint64_t offset = static_cast<uint64_t>(c->sampleOffset) * 256;
    // The sum is made in 64 bits so that a large start and length cannot wrap round to a small
    // loop end. If both are 0, every offset takes the rewind branch.
    const uint64_t loopEnd = static_cast<uint64_t>(s.sample->loopStart) + s.sample->loopLength;
    if (offset < loopEnd) {
        c->voice->startOffset = static_cast<uint32_t>(offset);
    } else {
        c->updateFlags &= ~StartSample;
        c->updateFlags |= RewindVoice;
    }
}

// Lxx: jump the volume envelope to tick xx, continuing from there on the next step.
void SetEnvelopePosition(const XmChannelStep& s)
{
    // An envelope that is off or has no points leaves the channel untouched; the code below needs
    // at least one point.
    const XmEnvelopeShape shape = VolumeEnvelopeShape(s.instrument);
    if (!shape.on || shape.pointCount == 0)
        return;
    XmChannel* c = s.channel;
    const int32_t position = s.cell->param;
    const int32_t last = shape.pointCount - 1;
    int32_t j = 0;
    // Point j + 1 may be one past the last point; it is stored (zero) and so still in bounds.
    while (j < shape.pointCount && position > EnvelopeX(shape, j + 1))
        j += 1;
    // Here j is the point that starts the segment holding position. With points at 0, 10 and 20,
    // position 15 gives j = 1, while exactly 10 still gives j = 0.
    c->volEnvPoint = j;
    // At or past the last point there is no segment to follow, so the last value is held and the
    // envelope marked done. A one-point envelope always ends here.
    if (j >= last) {
        c->volEnvValue = EnvelopeY(shape, last);
        c->volEnvDone = 1;
        return;
    }
    c->volEnvDone = 0;
    c->volEnvTick = position;
    c->volEnvStep = EnvelopeSlope(shape, j);
    c->volEnvPoint = j + 1;
    // Values are 16.16 fixed point and the product is taken in 64 bits. From a point of value 32
    // with a slope of 2 per tick (131072), 5 ticks in gives 32 + 10 = 42 after the shift.
    c->volEnvFixed = AddEnvelopeFixed(static_cast<int64_t>(EnvelopeY(shape, j)) * 65536,
                                      static_cast<int64_t>(position - EnvelopeX(shape, j)) * c->volEnvStep);
    c->volEnvValue = c->volEnvFixed >> 16;
}

void ExtendedFirstTick(const XmChannelStep& s)
{
    XmChannel* c = s.channel;
    const int32_t y = Low(s.cell->param);
    switch (High(s.cell->param)) {
    case ExtendedFinePortaUp:
        if (y != 0)
            c->finePortaUp = static_cast<uint8_t>(y);
        // Fine slides count in steps of four period units, so y = 3 lowers the period by 12, once
        // per row.
        MovePeriod(c, -4 * c->finePortaUp);
        break;
    case ExtendedFinePortaDown:
        if (y != 0)
            c->finePortaDown = static_cast<uint8_t>(y);
        MovePeriod(c, 4 * c->finePortaDown);
        break;
    // Replaces the low nibble alone; the high one holds the tremolo waveform, which the tremolo
    // case below sets in the same way.
    case ExtendedVibratoWaveform: c->waveControl = static_cast<uint8_t>((c->waveControl & 0xF0) | y); break;
    case ExtendedSetFinetune:
        // Changes the loaded sample itself, heard from its next note; the shared empty
        // sample is never written.
        if (s.sample != &EmptySample)
            s.sample->finetune = static_cast<int8_t>(y);
        break;
    case ExtendedTremoloWaveform: c->waveControl = static_cast<uint8_t>((c->waveControl & 0x0F) | (y << 4)); break;
    case ExtendedSetPanning:
        // The largest y gives 15 * 16 = 240, short of MaxPanning.
        c->panning = y * 16;
        c->updateFlags |= UpdatePanning;
        break;
    case ExtendedFineVolumeUp:
        // Both fine volume slides share this memory: after a slide up by 3, a slide down with y =
        // 0 goes down by 3.
        if (y != 0)
            c->fineVolumeSlide = static_cast<uint8_t>(y);
        SlideVolumeUp(c, c->fineVolumeSlide);
        break;
    case ExtendedFineVolumeDown:
        if (y != 0)
            c->fineVolumeSlide = static_cast<uint8_t>(y);
        SlideVolumeDown(c, c->fineVolumeSlide);
        break;
    case ExtendedNoteDelay:
        // The old note sounds on untouched until the delay runs out.
        c->period = s.rowStartPeriod;
        c->volume = s.rowStartVolume;
        c->panning = s.rowStartPanning;
        // Without this the voice would take up the new note at once, since the flags raised for it
        // are still pending.
        c->updateFlags &= ~(UpdatePitch | UpdateVolume | UpdatePanning | StartSample);
        break;
    default:  // E0, E3, E9, EC, EF: nothing now; E6 and EE belong to the sequencer
        break;
    }
}

void ExtendedLaterTick(const XmChannelStep& s, int32_t tick)
{
    XmChannel* c = s.channel;
    const int32_t y = Low(s.cell->param);
    switch (High(s.cell->param)) {
    case ExtendedRetrigger:
        // Skipping y = 0 also avoids a division by zero. Volume and pitch are sent again with the
        // restart.
        if (y != 0 && tick % y == 0)
            c->updateFlags |= StartSample | UpdateVolume | UpdatePitch;
        break;
    case ExtendedNoteCut:
        if (tick == y) {
            // Only the volume goes to 0; the voice is not stopped, so a later volume change can
            // make it heard again.
            c->volume = 0;
            c->updateFlags |= UpdateVolume;
        }
        break;
    case ExtendedNoteDelay:
        if (tick == y) {
            // The order matters: the reset loads the sample's volume and panning, and the volume
            // column then overrides them. If the row never reaches tick y, the delayed note is not
            // started.
            ResetInstrumentState(c, s.sample);
            c->period = c->notePeriod;
            c->updateFlags |= UpdatePitch;
            if (s.cell->volume != 0)
                ApplyVolumeColumn(c, s.cell->volume);
            c->updateFlags |= StartSample;
        } else {
            c->updateFlags &= ~(UpdatePitch | UpdateVolume | UpdatePanning | StartSample);
        }
        break;
    default: break;
    }
}

}  // namespace

void PlayEffectFirstTick(const XmChannelStep& s)
{
    XmChannel* c = s.channel;
    const uint8_t param = s.cell->param;
    const int32_t x = High(param);
    const int32_t y = Low(param);
    switch (s.cell->effect) {
    case EffectPortaUp:
        if (param != 0)
            c->portaUpSpeed = param;
        break;
    case EffectPortaDown:
        if (param != 0)
            c->portaDownSpeed = param;
        break;
    case EffectTonePorta:
        if (param != 0)
            c->portaSpeed = param;
        // The new note becomes the goal of the glide instead of sounding: with both flags cleared,
        // the current sample plays on and StepTonePortamento moves the pitch on later ticks.
        c->portaTarget = c->notePeriod;
        c->updateFlags &= ~(UpdatePitch | StartSample);
        break;
    case EffectVibrato:
        if (x != 0)
            c->vibratoSpeed = static_cast<uint8_t>(x);
        if (y != 0)
            c->vibratoDepth = static_cast<uint8_t>(y);
        // Applied without AdvanceVibrato, so the phase stands still on the first tick and moves on
        // the later ones.
        ApplyVibrato(c);
        break;
    case EffectTonePortaVolumeSlide:
        c->portaTarget = c->notePeriod;
        // The parameter belongs to the volume slide here; the glide keeps the speed stored by an
        // earlier tone portamento.
        if (param != 0)
            c->volumeSlide = param;
        c->updateFlags &= ~(UpdatePitch | StartSample);
        break;
    case EffectVibratoVolumeSlide:
        if (param != 0)
            c->volumeSlide = param;
        ApplyVibrato(c);
        break;
    case EffectTremolo:
        if (x != 0)
            c->tremoloSpeed = static_cast<uint8_t>(x);
        if (y != 0)
            c->tremoloDepth = static_cast<uint8_t>(y);
        break;
    case EffectSetPanning:
        c->panning = param;
        c->updateFlags |= UpdatePanning;
        break;
    case EffectSampleOffset: SampleOffset(s); break;
    case EffectVolumeSlide:
        if (param != 0)
            c->volumeSlide = param;
        break;
    case EffectSetVolume:
        c->volume = param;  // not clamped: above 64 plays louder
        c->updateFlags |= UpdateVolume;
        break;
    case EffectExtended: ExtendedFirstTick(s); break;
    case EffectSetGlobalVolume:
        s.module->globalVolume = std::min<int32_t>(param, MaxGlobalVolume);
        c->updateFlags |= UpdateVolume;
        break;
    case EffectGlobalVolumeSlide:
        if (param != 0)
            s.module->globalVolumeSlide = param;
        break;
    case EffectEnvelopePosition: SetEnvelopePosition(s); break;
    case EffectPanningSlide:
        if (param != 0) {
            c->panningSlide = param;
            c->updateFlags |= UpdatePanning;
        }
        break;
    case EffectMultiRetrigger:
        if (param != 0) {
            c->retrigVolumeMode = static_cast<uint8_t>(x);
            c->retrigInterval = static_cast<uint8_t>(y);
        }
        break;
    case EffectTremor:
        if (param != 0) {
            // Each count is the nibble plus one: 0x21 stores 3 ticks on and 2 off.
            c->tremorOnTicks = static_cast<uint8_t>(x + 1);
            c->tremorOffTicks = static_cast<uint8_t>(y + 1);
        }
        // Runs on later ticks as well, with or without a new parameter.
        StepTremor(c);
        break;
    case EffectExtraFinePorta:
        // The high nibble picks the direction, 1 for up and 2 for down, and other values do
        // nothing. The low nibble is not multiplied by four, so y = 3 moves the period by 3, not
        // 12.
        if (x == 1) {
            if (y != 0)
                c->extraFinePortaUp = static_cast<uint8_t>(y);
            MovePeriod(c, -c->extraFinePortaUp);
        } else if (x == 2) {
            if (y != 0)
                c->extraFinePortaDown = static_cast<uint8_t>(y);
            MovePeriod(c, c->extraFinePortaDown);
        }
        break;
    default:  // arpeggio, the flow-control and key-off effects, unused numbers
        break;
    }
}

void PlayEffectLaterTick(const XmChannelStep& s)
{
    XmChannel* c = s.channel;
    XmModule* m = s.module;
    const int32_t tick = m->tick;
    switch (s.cell->effect) {
    case EffectArpeggio:
        if (s.cell->param != 0)
            Arpeggio(s, tick);
        break;
    case EffectPortaUp:
        // A lower period is a higher pitch. This slide has its own floor in place of ClampPeriod:
        // period 60 at speed 2 would reach 52 and stops at 56.
        c->period = std::max(c->period - 4 * c->portaUpSpeed, MinPortaUpPeriod);
        // Drops any temporary offset, so that the pitch sent is the slid period itself.
        c->periodDelta = 0;
        c->updateFlags |= UpdatePitch;
        break;
    case EffectPortaDown:
        MovePeriod(c, 4 * c->portaDownSpeed);
        c->periodDelta = 0;
        c->updateFlags |= UpdatePitch;
        break;
    case EffectTonePorta:
        c->periodDelta = 0;
        StepTonePortamento(c);
        break;
    case EffectVibrato:
        // Apply comes before advance, so this tick uses the present phase and the next tick the
        // new one.
        ApplyVibrato(c);
        AdvanceVibrato(c);
        break;
    case EffectTonePortaVolumeSlide:
        c->periodDelta = 0;
        StepTonePortamento(c);
        SlideVolume(c);
        break;
    case EffectVibratoVolumeSlide:
        ApplyVibrato(c);
        AdvanceVibrato(c);
        SlideVolume(c);
        break;
    case EffectTremolo: ApplyTremolo(c); break;
    case EffectVolumeSlide: SlideVolume(c); break;
    case EffectExtended: ExtendedLaterTick(s, tick); break;
    case EffectGlobalVolumeSlide: {
        const uint8_t slide = m->globalVolumeSlide;
        // The high nibble takes precedence, so 0x24 raises by 2. The slide value is kept in the
        // module, not the channel, and is therefore shared by all channels.
        if (High(slide) != 0)
            m->globalVolume = std::min(m->globalVolume + High(slide), MaxGlobalVolume);
        else if (Low(slide) != 0)
            m->globalVolume = std::max(m->globalVolume - Low(slide), 0);
        break;
    }
    case EffectPanningSlide:
        // Slides right by the high nibble or else left by the low one, stopping at 255 and 0: 250
        // plus 8 gives 255.
        if (High(c->panningSlide) != 0)
            c->panning = std::min(c->panning + High(c->panningSlide), MaxPanning);
        else if (Low(c->panningSlide) != 0)
            c->panning = std::max(c->panning - Low(c->panningSlide), 0);
        c->updateFlags |= UpdatePanning;
        break;
    case EffectMultiRetrigger: MultiRetrigger(c, tick); break;
    case EffectTremor: StepTremor(c); break;
    default: break;
    }
}
