// The song's six instruments, synthesised: three drums made of shaped noise and sine
// sweeps, and three tonal voices that loop one cycle of a band-limited wave.
#pragma once
#include <vector>

#include "tools/xmwriter/XmWriter.h"

// Instrument numbers as the patterns use them.
enum SongInstrument { Kick = 1, Snare, Hat, Bass, Lead, Arp };

// All six, in number order.
std::vector<XmwInstrument> MakeInstruments();

// The playback rate of a cell note C-4 on a sample with relative note 0 and finetune 0.
constexpr double MiddleCRate = 8363.0;
// The pitch a tonal instrument sounds at cell note C-4.
constexpr double MiddleCHz = 261.6255653;
