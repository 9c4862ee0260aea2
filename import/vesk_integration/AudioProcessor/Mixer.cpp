/*
 * Passes parameter reads and writes, whether they come from the chain, a controller or an
 * automation slot, on to the linked splitter, which holds the mixing effect and its settings.
 * Controller and automation input both end in setParameterLocked, so range checks and notification
 * sit in one place. The link is a pair of raw pointers, one in each node, which setSplitter and
 * the two destructors must always change together.
 */
#include "import/vesk_integration/AudioProcessor/Mixer.h"

#include "dsp/framework/ProgramConstants.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"

namespace {

const wchar_t* const kNames[Mixer::kParameterCount] = {L"Ch1 Gain", L"Ch1 Pan",   L"Ch1 Delay", L"Ch2 Gain",
                                                      L"Ch2 Pan",  L"Ch2 Delay", L"Link"};

bool isParameter(int32_t index) { return index >= 0 && index < Mixer::kParameterCount; }

}  // namespace

Mixer::MixerDescriptor::MixerDescriptor() : DualPathDescriptor(std::wstring(zorv::mixerIdW)) {}

Mixer::MixerDescriptor& Mixer::MixerDescriptor::instance() {
    static MixerDescriptor descriptor;
    return descriptor;
}

std::unique_ptr<CFx> Mixer::MixerDescriptor::createFx() { return std::make_unique<Mixer>(); }

Mixer::Mixer(Splitter* splitter) : CFx(&MixerDescriptor::instance(), nullptr) { setSplitter(splitter); }

Mixer::~Mixer() { setSplitter(nullptr); }

void Mixer::setSplitter(Splitter* splitter) {
    if (splitter_ == splitter)
        return;
    // The old splitter is cleared only while it still names this mixer, so a link it has since
    // made to another one survives.
    if (splitter_ && splitter_->mixer_ == this)
        splitter_->mixer_ = nullptr;
    splitter_ = splitter;
    if (!splitter_)
        return;
    // The mixer being displaced loses its pointer too; otherwise its destructor would later work
    // on a splitter it no longer belongs to.
    if (splitter_->mixer_)
        splitter_->mixer_->splitter_ = nullptr;
    splitter_->mixer_ = this;
}

bool Mixer::process(AudioBuffers& /*buffers*/) { return false; }

std::string Mixer::getName() const { return std::string(zorv::mixerId); }

void Mixer::audioFormatChanged(const AudioFormat& /*format*/) {}

std::wstring Mixer::getParameterName(int32_t index) { return isParameter(index) ? kNames[index] : L""; }

float Mixer::getParameterValue(int32_t index) {
    if (!splitter_ || !isParameter(index))
        return 0.0f;
    if (index == kLink)
        return splitter_->isGainLinked() ? 1.0f : 0.0f;
    // Three settings per path: index 4 gives path 1 and remainder 1, the pan of path 1.
    const int path = index / 3;
    switch (index % 3) {
        case 0:
            return splitter_->getGain(path);
        case 1:
            return splitter_->getPan(path);
        default:
            return splitter_->getDelay(path);
    }
}

std::wstring Mixer::getParameterText(int32_t index) {
    return splitter_ && isParameter(index) ? splitter_->getMixText(index) : std::wstring();
}

void Mixer::setParameterLocked(int32_t index, float value) {
    if (splitter_ && isParameter(index)) {
        const int path = index / 3;
        // The link has to be tested before the remainders: 6 % 3 is 0, so it would otherwise be
        // taken for the gain of a path 2.
        if (index == kLink)
            splitter_->setGainLinked(value > 0.5f);
        else if (index % 3 == 0)
            splitter_->setGain(path, value);
        else if (index % 3 == 1)
            splitter_->setPan(path, value);
        else
            splitter_->setDelay(path, value);
    }
    notifyParameterChanged(index);
}

void Mixer::refresh() {
    if (splitter_)
        splitter_->refreshMix();
}

void Mixer::onMidiCc(int32_t cc, int32_t value) {
    // 127 becomes exactly 1.0 and 64 about 0.504, so the link would switch on from 64 upwards.
    const auto scaled = static_cast<float>(value / 127.0);
    for (const int32_t parameter : getParametersForCc(cc))
        setParameterLocked(parameter, scaled);
}

bool Mixer::applyAutomation(int32_t slot, float value) {
    const int32_t parameter = getAutomationSlot(slot);
    if (parameter == -1)
        return false;
    setParameterLocked(parameter, value);
    return true;
}
