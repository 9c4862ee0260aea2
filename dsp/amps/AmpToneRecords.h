#pragma once

// The per-rate tone records live in the framework, where the pedal families
// use them too; the amplifier models keep including them from here.
#include "dsp/framework/ToneRecords.h"
