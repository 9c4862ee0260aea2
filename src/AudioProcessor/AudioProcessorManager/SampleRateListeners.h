#pragma once

namespace qz::zorv {

// Followers of the process-wide effect rate besides the effects themselves:
// the block models, which make their blocks at that rate. The models' library
// registers here (it links this one; this one never links the models), and
// the manager tells the listeners wherever it sets the effect rate.
using SampleRateListener = void (*)(float rate);

// Adds a listener once (a second add of the same function changes nothing).
// Safe from static initialisers and from any thread.
void addSampleRateListener(SampleRateListener listener);

// Sets the process-wide effect rate, then tells every listener, in the order
// they were added.
void publishEffectSampleRate(float rate);

}  // namespace qz::zorv
