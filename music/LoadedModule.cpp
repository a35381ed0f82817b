/*
 * Sets up a parsed module for playing and later releases it. Both functions walk the instruments'
 * samples under the same limits and pass over EmptySample, the shared placeholder that no module
 * owns.
 */
#include "music/LoadedModule.h"

#include <cstdlib>

#include "music/LoopTable.h"
#include "music/Player.h"
#include "music/Sequencer.h"

void PrepareForReplay(XmModule* module)
{
    module->tickHandler = SequencerTick;
    for (int32_t i = 0; i < module->instrumentCount; ++i) {
        XmInstrument& ins = module->instruments[i];
        for (int32_t j = 0; j < ins.sampleCount && j < MaxSamplesPerInstrument; ++j)
            if (ins.samples[j] && ins.samples[j] != &EmptySample && ins.samples[j]->data)
                AttachLoopTable(*ins.samples[j]);
    }
}

bool FreeModule(XmModule* module)
{
    if (!module || module == currentModule)
        return false;
    // Null arrays are accepted because LoadModule also frees a module whose parsing stopped
    // partway; it was allocated zeroed, so whatever was not reached is null.
    if (module->instruments) {
        for (int32_t i = 0; i < module->instrumentCount; ++i) {
            XmInstrument& ins = module->instruments[i];
            for (int32_t j = 0; j < ins.sampleCount && j < MaxSamplesPerInstrument; ++j) {
                if (ins.samples[j] && ins.samples[j] != &EmptySample) {
                    free(ins.samples[j]->data);
                    // Must run before the sample is freed, since the table pointers are stored in
                    // it.
                    FreeLoopTable(*ins.samples[j]);
                    free(ins.samples[j]);
                }
            }
        }
        free(module->instruments);
    }
    if (module->patterns) {
        for (int32_t i = 0; i < module->patternCount; ++i)
            free(module->patterns[i].cells);
        free(module->patterns);
    }
    free(module);
    return true;
}
