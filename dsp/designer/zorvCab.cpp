#include "dsp/designer/zorvCab.h"

zorvCab::zorvCab() : DesignerStage(kParameterCount) {
    // Every parameter at 0, then no cabinet and 0 dB.
    prepare();
    storeAndApply(kCabinet, 0.0f);
    storeAndApply(kGain, 0.5f);
}

void zorvCab::prepare() {
    blocks_.model.prepare();
    // Every parameter again, in index order: the cabinet's response, the
    // microphone and the filter sets are designed for the new rate.
    applyAll();
}

void zorvCab::apply(int32_t index, float v) {
    CabinetModel& m = blocks_.model;
    switch (index) {
        case kCabinet: {
            const CabinetModel::Code code = CabinetModel::codeOf(v);
            m.applyCode(code);
            // A filter set or a value that is no code turns the response off.
            blocks_.cabinet.setCabinet(code.slot);
            break;
        }
        default:
            m.applyParameter(index, v, value(kPositionX), value(kPositionY));
            break;
    }
}

void zorvCab::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvCab::processChain(const float* in, float* out, int32_t n) noexcept {
    blocks_.model.process(in, out, n, &blocks_.cabinet);
}
