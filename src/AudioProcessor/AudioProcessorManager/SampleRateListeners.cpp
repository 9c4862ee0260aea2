#include "src/AudioProcessor/AudioProcessorManager/SampleRateListeners.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "dsp/framework/LibCommon.h"

namespace qz::zorv {

namespace {
struct Listeners {
    std::mutex lock;
    std::vector<SampleRateListener> list;
};

// Made on first use and never destroyed, so a manager made or destroyed
// during static construction or destruction still finds it.
Listeners& listeners() {
    static Listeners* const held = new Listeners;
    return *held;
}
}  // namespace

void addSampleRateListener(SampleRateListener listener) {
    if (listener == nullptr)
        return;
    Listeners& all = listeners();
    const std::lock_guard<std::mutex> hold(all.lock);
    if (std::find(all.list.begin(), all.list.end(), listener) == all.list.end())
        all.list.push_back(listener);
}

void publishEffectSampleRate(float rate) {
    LibCommon::setSharedSampleRate(rate);
    Listeners& all = listeners();
    const std::lock_guard<std::mutex> hold(all.lock);
    for (SampleRateListener listener : all.list)
        listener(rate);
}

}  // namespace qz::zorv
