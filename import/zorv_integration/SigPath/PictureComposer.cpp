/*
 * Holds the process's current picture composer in an atomic pointer and falls back to one that
 * draws nothing, so callers get a usable reference without testing for null.
 */
#include "import/zorv_integration/SigPath/PictureComposer.h"

#include <atomic>

namespace qz::model {

namespace {

// Each call answers false and leaves the stream untouched, which PackModel's picture functions
// report as "".
class DrawsNothing final : public IPictureComposer {
public:
    bool composeAmpImage(const Json::Value&, const std::string&, juce::OutputStream&) override { return false; }
    bool composeAmpShareImage(const Json::Value&, const std::string&, const std::string&, int,
                              juce::OutputStream&) override {
        return false;
    }
    bool composePedalImage(const Json::Value&, const std::string&, juce::OutputStream&, const std::string&) override {
        return false;
    }
    bool composePedalShareImage(const Json::Value&, const std::string&, const std::string&, int,
                                juce::OutputStream&) override {
        return false;
    }
    bool composePedalMaskImage(const Json::Value&, const std::string&, juce::OutputStream&) override { return false; }
};

DrawsNothing drawsNothing;
std::atomic<IPictureComposer*> installed{nullptr};

}  // namespace

// Passing null brings the fallback back. The pointer is not owned: a composer must outlive its
// installation and any call still using the reference.
void setPictureComposer(IPictureComposer* composer) noexcept { installed.store(composer, std::memory_order_release); }

IPictureComposer& pictureComposer() noexcept {
    IPictureComposer* composer = installed.load(std::memory_order_acquire);
    return composer != nullptr ? *composer : drawsNothing;
}

}  // namespace qz::model
