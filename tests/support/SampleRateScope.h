#pragma once

#include "dsp/framework/LibCommon.h"

namespace zorv::test {

// Sets the process-wide sample rate for a scope and restores it afterwards:
// tests that change the rate must leave it as they found it.
class SampleRateScope {
public:
    explicit SampleRateScope(float rate) : saved_(LibCommon::sharedSampleRate()) {
        LibCommon::setSharedSampleRate(rate);
    }
    ~SampleRateScope() { LibCommon::setSharedSampleRate(saved_); }
    SampleRateScope(const SampleRateScope&) = delete;
    SampleRateScope& operator=(const SampleRateScope&) = delete;

private:
    float saved_;
};

}  // namespace zorv::test
