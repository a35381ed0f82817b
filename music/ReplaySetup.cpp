/*
 * Readies each sample that has data of its own, passing over empty slots and the shared
 * EmptySample.
 */
#include "music/ReplaySetup.h"

#include "music/LoopTable.h"
#include "music/Sequencer.h"

void PrepareForReplay(XmModule* module)
{
    module->tickHandler = SequencerTick;
    for (int32_t i = 0; i < module->instrumentCount; ++i) {
        XmInstrument& ins = module->instruments[i];
        // The array size bounds sampleCount too.
        for (int32_t j = 0; j < ins.sampleCount && j < MaxSamplesPerInstrument; ++j)
            if (ins.samples[j] && ins.samples[j] != &EmptySample && ins.samples[j]->data)
                AttachLoopTable(*ins.samples[j]);
    }
}
