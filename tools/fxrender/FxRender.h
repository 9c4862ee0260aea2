#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"

// The render tool: a WAV file through a chain of effects created by id.
//
//   fxrender --list
//   fxrender --params ID
//   fxrender IN.wav OUT.wav --fx ID[:INDEX=VALUE,...] [--fx ...]
//            [--block N] [--tail SECONDS] [--preroll SECONDS]
//
// The input is 16-, 24- or 32-bit PCM or 32-bit float, plain or extensible
// header, mono or stereo, at 32000, 44100, 48000, 88200 or 96000 Hz. The tool
// sets the process-wide rate to the file's, creates each effect through the
// multi-channel wrapper with the file's channel count, sets its parameters,
// enables it, and runs silence (the pre-roll, 0.2 s unless given) and then
// the file and the tail (silence, 0 s unless given) through the chain in
// blocks of N frames (1..4096, 512 unless given). The output is 32-bit float
// at the same rate and channel count, input length + tail, written through a
// temporary file beside OUT and a rename.
//
// Every record holds four pointers per array, the file's channels first and
// then scratch channels that start silent and pass unchanged through every
// effect that does not write them, so the dual path (path B at channel c + 2)
// renders: --fx VESK.Splitter:0=0.001 --fx VESK.Mixer splits by frequency and
// mixes, an effect between the two plays on path A only, and the file gets the
// real channels.
namespace zorv::fxrender {

enum ExitStatus : int {
    kOk = 0,
    kFailed = 1,        // bad input or output file; nothing written
    kUsage = 2,         // bad command line; nothing written
    kNonFiniteOutput = 3,  // written, but the chain produced NaN or infinity
};

// Runs the tool with the arguments after the program name. Messages for the
// user go to out, errors (each naming its cause) to err. Effects come from
// registry, the process-wide one by default.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const DSPLib::FxRegistry& registry = DSPLib::FxRegistry::global());

}  // namespace zorv::fxrender
