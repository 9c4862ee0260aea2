#pragma once

#include "dsp/framework/CabinetLayout.h"

// The rendered cabinet impulse responses, one array of 47 responses per rate,
// written by tools/cabinet_ir into dsp/framework/data/ (never edit by hand).
// Row r holds the response of cabinet_layout::responseRow(entry) == r.
extern const float kCabinetImpulses22050[cabinet_layout::kResponses][472];
extern const float kCabinetImpulses32000[cabinet_layout::kResponses][684];
extern const float kCabinetImpulses44100[cabinet_layout::kResponses][944];
extern const float kCabinetImpulses48000[cabinet_layout::kResponses][1028];
extern const float kCabinetImpulses88200[cabinet_layout::kResponses][1888];
extern const float kCabinetImpulses96000[cabinet_layout::kResponses][2060];
