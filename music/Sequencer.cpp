// The row and tick sequencer: order and row advance, flow control, and each channel's
// step on the first and later ticks of a row.
#include "music/Sequencer.h"
#include <algorithm>
#include "music/Channel.h"
#include "music/Effects.h"
#include "music/Envelopes.h"
#include "music/Mixer.h"
#include "music/Modulators.h"
#include "music/Period.h"
#include "music/Voice.h"
#include "music/VolumeColumn.h"

namespace {

constexpr uint8_t LastNote = NoteCount;  // cell notes are 1..96
// A pattern the order list names but the module lacks plays as this many empty rows, as
// the loader creates such patterns.
constexpr int32_t MissingPatternRows = 64;
constexpr int32_t MaxBreakRow = 63;
constexpr int32_t SpeedLimit = 32;  // Fxx below it sets the speed, from it the tempo

// Cells of a row that has none in the module: a missing pattern or a pattern of 0 rows.
const XmCell emptyRow[MaxChannels] = {};

// Set by a Bxx in the row being read, so that a later Dxy keeps the jump's order.
bool rowHasJump;

// Notes above 96 other than key-off have no entry in a note map: they count as no note.
bool IsNote(uint8_t note)
{
    return note >= 1 && note <= LastNote;
}

// The order entries in use, within the table. A song length of 0 plays order 0.
int32_t SongLength(const XmModule* m)
{
    return std::clamp<int32_t>(m->songLength, 1, OrderTableSize);
}

// Where play continues after the last order; a restart position outside the song is 0.
int32_t RestartOrder(const XmModule* m)
{
    return m->restartPosition >= 0 && m->restartPosition < SongLength(m) ? m->restartPosition : 0;
}

int32_t ChannelsPlayed(const XmModule* m)
{
    return std::clamp<int32_t>(m->channelCount, 0, MaxChannels);
}

// The pattern of the current order entry; null when the module does not hold it.
const XmPattern* CurrentPattern(const XmModule* m)
{
    if (m->orderPosition < 0 || m->orderPosition >= OrderTableSize || m->patterns == nullptr)
        return nullptr;
    const int32_t index = m->orderTable[m->orderPosition];
    return index < m->patternCount ? &m->patterns[index] : nullptr;
}

// A pattern of 0 rows plays as one empty row.
int32_t CurrentRowCount(const XmModule* m)
{
    const XmPattern* pattern = CurrentPattern(m);
    if (pattern == nullptr)
        return MissingPatternRows;
    return std::max(pattern->rowCount, 1);
}

const XmCell* CurrentRowCells(const XmModule* m)
{
    const XmPattern* pattern = CurrentPattern(m);
    if (pattern == nullptr || pattern->cells == nullptr || m->row < 0 || m->row >= pattern->rowCount
        || ChannelsPlayed(m) == 0)
        return emptyRow;
    return pattern->cells + static_cast<size_t>(m->row) * static_cast<size_t>(m->channelCount);
}

// The channel's instrument and the sample its note maps to, or the empty stand-ins.
void ChooseInstrument(const XmModule* m, XmChannelStep* step)
{
    const XmChannel* c = step->channel;
    step->instrument = &EmptyInstrument;
    step->sample = &EmptySample;
    if (c->instrument >= m->instrumentCount || m->instruments == nullptr)
        return;
    const XmInstrument* instrument = &m->instruments[c->instrument];
    step->instrument = instrument;
    if (c->note >= NoteCount)
        return;
    const uint8_t slot = instrument->noteSampleMap[c->note];
    if (slot < MaxSamplesPerInstrument && instrument->samples[slot] != nullptr)
        step->sample = instrument->samples[slot];
}

XmChannelStep BeginChannelStep(XmModule* m, int32_t channel, const XmCell* cells)
{
    XmChannelStep step{};
    step.module = m;
    step.channel = &xmChannels[channel];
    step.cell = &cells[channel];
    // Playback start points each channel at its voice; a channel never pointed keeps its own.
    if (step.channel->voice == nullptr)
        step.channel->voice = &mixVoices[channel];
    return step;
}

// Bxx, Dxy, E6y, EEy and Fxx. Returns false for every other effect.
bool PlayFlowControl(XmModule* m, XmChannel* c, const XmCell* cell)
{
    const int32_t x = cell->param >> 4;
    const int32_t y = cell->param & 0x0F;
    switch (cell->effect) {
    case EffectPositionJump:
        m->nextRow = 0;
        m->nextOrder = cell->param < SongLength(m) ? cell->param : 0;
        rowHasJump = true;
        return true;
    case EffectPatternBreak:
        m->nextRow = x * 10 + y;
        if (m->nextRow > MaxBreakRow)
            m->nextRow = 0;
        if (!rowHasJump)
            m->nextOrder = m->orderPosition + 1;
        if (m->nextOrder >= SongLength(m))
            m->nextOrder = 0;  // a break past the end goes to the start, not to the restart
        return true;
    case EffectSpeedTempo:
        if (cell->param < SpeedLimit)
            m->speed = cell->param;
        else
            ApplyBpm(m, cell->param);
        return true;
    case EffectExtended:
        if (x == ExtendedPatternLoop) {
            if (y == 0) {
                c->loopStartRow = m->row;
            } else {
                c->loopCounter = c->loopCounter == 0 ? y : c->loopCounter - 1;
                if (c->loopCounter != 0)
                    m->nextRow = c->loopStartRow;  // the order stays: the loop is in this pattern
            }
            return true;
        }
        if (x == ExtendedPatternDelay) {
            m->patternDelayTicks = y * m->speed;
            return true;
        }
        return false;
    default: return false;
    }
}

void PlayRow(XmModule* m)
{
    m->nextRow = -1;
    m->nextOrder = -1;
    rowHasJump = false;
    const XmCell* cells = CurrentRowCells(m);
    for (int32_t i = 0; i < ChannelsPlayed(m); ++i) {
        XmChannelStep step = BeginChannelStep(m, i, cells);
        XmChannel* c = step.channel;
        const XmCell* cell = step.cell;
        const bool hasNote = IsNote(cell->note);
        const bool tonePorta
            = cell->effect == EffectTonePorta || cell->effect == EffectTonePortaVolumeSlide || cell->volume >= 0xF0;
        if (cell->instrument != 0 && !tonePorta)
            c->instrument = static_cast<uint8_t>(cell->instrument - 1);
        if (hasNote && !tonePorta)
            c->note = static_cast<uint8_t>(cell->note - 1);
        ChooseInstrument(m, &step);
        step.rowStartPeriod = c->period;
        step.rowStartVolume = c->volume;
        step.rowStartPanning = c->panning;
        // The last tremolo offset stays in the volume when the tremolo ends.
        if (c->lastEffect == EffectTremolo && cell->effect != EffectTremolo)
            c->volume += c->volumeDelta;
        c->volumeDelta = 0;
        c->updateFlags = 0;
        c->lastEffect = cell->effect;
        if (hasNote) {
            c->realNote = static_cast<uint8_t>(cell->note + step.sample->relativeNote - 1);
            c->notePeriod = NotePeriod(m->flags & LinearFrequencies, c->realNote, step.sample->finetune);
            if (!tonePorta)
                c->period = c->notePeriod;
            c->updateFlags = StartSample;
        }
        c->periodDelta = 0;
        c->updateFlags |= UpdatePitch | UpdateVolume;
        if (cell->instrument != 0)
            ResetInstrumentState(c, step.sample);
        if (cell->volume != 0)
            ApplyVolumeColumn(c, cell->volume);
        if (cell->note == KeyOffNote || cell->effect == EffectKeyOff)
            c->keyOff = 1;
        StepEnvelopes(c, step.instrument);
        // Without a volume envelope a released note is silent at once.
        if (!VolumeEnvelopeShape(step.instrument).on && c->keyOff)
            c->volEnvValue = 0;
        StepFadeout(c, step.instrument);
        if (!PlayFlowControl(m, c, cell))
            PlayEffectFirstTick(step);
        ApplyAutoVibrato(c, step.instrument);
        UpdateVoice(c, step.sample, m);
    }
}

void PlayTickEffects(XmModule* m)
{
    const XmCell* cells = CurrentRowCells(m);
    for (int32_t i = 0; i < ChannelsPlayed(m); ++i) {
        XmChannelStep step = BeginChannelStep(m, i, cells);
        XmChannel* c = step.channel;
        ChooseInstrument(m, &step);
        c->volumeDelta = 0;
        c->periodDelta = 0;
        c->updateFlags = 0;
        StepEnvelopes(c, step.instrument);
        StepFadeout(c, step.instrument);
        PlayVolumeColumnLaterTick(c, step.cell->volume);
        PlayEffectLaterTick(step);
        ApplyAutoVibrato(c, step.instrument);
        UpdateVoice(c, step.sample, m);
    }
}

}  // namespace

void RewindModule(XmModule* module)
{
    module->globalVolume = module->initialGlobalVolume;
    module->nextOrder = -1;
    module->nextRow = -1;
    module->speed = module->initialSpeed;
    module->row = 0;
    module->orderPosition = 0;
    module->tickSamplesLeft = 0;
    module->tick = 0;
    module->patternDelayTicks = 0;
    ApplyBpm(module, module->initialBpm);
}

void SequencerTick(XmModule* m)
{
    if (m == nullptr)
        return;
    if (m->tick == 0) {
        if (m->nextOrder >= 0)
            m->orderPosition = m->nextOrder;
        if (m->nextRow >= 0)
            m->row = m->nextRow;
        // A break, loop or restart may name a row or order the song does not have: play
        // the start of the pattern, or the first order, instead.
        if (m->orderPosition < 0 || m->orderPosition >= SongLength(m))
            m->orderPosition = 0;
        if (m->row < 0 || m->row >= CurrentRowCount(m))
            m->row = 0;
        PlayRow(m);
        if (m->nextRow == -1) {
            m->nextRow = m->row + 1;
            if (m->nextRow >= CurrentRowCount(m)) {
                m->nextOrder = m->orderPosition + 1 < SongLength(m) ? m->orderPosition + 1 : RestartOrder(m);
                m->nextRow = 0;
            }
        }
    } else {
        PlayTickEffects(m);
    }
    m->tick += 1;
    if (m->tick >= m->speed + m->patternDelayTicks) {
        m->tick = 0;
        m->patternDelayTicks = 0;
    }
}
