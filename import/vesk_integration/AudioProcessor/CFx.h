#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "dsp/framework/IFxCommon.h"
#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"
#include "import/vesk_integration/AudioProcessor/CppLock.h"
#include "import/vesk_integration/AudioProcessor/ObservableVector.h"

namespace DSPLib {
class MultiChannelFx;
}

class CFx;
class IFxDescriptor;

// Hears of an effect node being switched and of its parameters being set,
// on the thread of the change and never under the node's lock.
class IFxObserver : public IObserver {
public:
    // After the node was switched on or off.
    virtual void stateChanged(CFx* /*fx*/) {}
    // After a parameter was set (also when the index was refused).
    virtual void parameterChanged(CFx* /*fx*/, int32_t /*index*/) {}
};

// The leaf of the processing tree: one effect behind the node interface,
// with the descriptor it was made from, the node lock and the fx observers.
//
// The node lock keeps the audio thread and the message thread apart on the
// effect. The audio thread takes it once per piece of at most 4096 frames in
// processBlockLocked; the message thread takes it only for short work:
// parameter reads and writes, switching on, and format changes. Observers
// are always told outside it.
class CFx : public virtual qz::audioprocessor::AudioProcessor {
public:
    using AudioBuffers = qz::audioprocessor::AudioBuffers;
    using AudioFormat = qz::audioprocessor::AudioFormat;

    // The most channels the node hands on; further ones are left alone.
    static constexpr int32_t kMaxChannels = 8;

    // Takes ownership of the effect (null for nodes that run something else)
    // and starts inactive with the effect switched off.
    CFx(IFxDescriptor* descriptor, std::unique_ptr<IFxCommon> effect);
    ~CFx() override;

    // --- the node --------------------------------------------------------------
    // activate() is the node's own: flag and activation listeners only, the
    // effect is not touched. Use activateAndNotify to make the effect sound.
    void deactivate() override;
    // Runs the effect whatever the active flag says: a switched-off effect
    // gives its own bypass and fades. Always true.
    bool process(AudioBuffers& buffers) override;
    bool isSplitter() const override { return false; }
    bool isMixer() const override { return false; }
    // The id as UTF-8.
    std::string getName() const override;
    // Under the node lock: the tempo, then the rate and the channel count,
    // each only when it differs from what the effect has.
    void audioFormatChanged(const AudioFormat& format) override;

    // --- the effect node -------------------------------------------------------
    virtual IFxDescriptor* getDescriptor() const;
    virtual void refresh();
    // Switches on, when not on already: flag, listeners, the effect's fade-in
    // under the lock, then stateChanged. The argument is not used.
    virtual void activateAndNotify(int32_t unused);
    // A rate > 0 and finite is stored and passed on.
    virtual void setSampleRate(double rate);
    // The wrapper's channel count; 1 for any other effect or none.
    virtual int32_t getChannelMode() const;
    // Sets the wrapper's channel count, limited to 1..2.
    virtual void setChannelMode(int32_t channels);
    // The descriptor's id; empty without one.
    virtual std::wstring getId() const;
    virtual int32_t getNumParameters() const;
    // Outside 0..count-1, or without an effect, these log and answer "" or 0.
    virtual std::wstring getParameterName(int32_t index);
    virtual float getParameterValue(int32_t index);
    virtual std::wstring getParameterText(int32_t index);
    virtual int32_t getMeterKind(int32_t kind);
    virtual bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size);
    // Sets the effect for an index in 0..count-1 and refuses any other; every
    // observer is told in either case.
    virtual void setParameterLocked(int32_t index, float value);
    virtual void processBlockLocked(const FxBlock& block);
    virtual void addObserver(IFxObserver* observer);
    virtual void removeObserver(IFxObserver* observer);
    // Forgets every fx observer (a node handed to a new owner).
    virtual void clearObservers();

    // The rate last given to setSampleRate (0 before any).
    double getSampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    IFxCommon* getEffect() const { return effect_.get(); }

protected:
    // The node lock also guards the node's format record.
    CppLock* formatLock() const override { return &lock_; }
    CppLock& nodeLock() const { return lock_; }
    void notifyStateChanged();
    void notifyParameterChanged(int32_t index);

private:
    bool isParameterIndex(int32_t index) const;
    void logIndexOutOfRange(int32_t index) const;

    std::set<IFxObserver*> observers_;
    mutable CppLock lock_;
    IFxDescriptor* descriptor_;
    std::atomic<double> sampleRate_{0.0};
    std::unique_ptr<IFxCommon> effect_;
    // The effect as a wrapper, when it is one.
    DSPLib::MultiChannelFx* multi_ = nullptr;
    // The channels the effect takes from a block: the wrapper's count, or 2.
    // Written under the lock, read by the audio thread.
    std::atomic<int32_t> effectChannels_{2};
};

// Decimal text of an integer.
std::string intToString(int32_t n);
// "first:second".
std::string pairToText(const std::pair<int32_t, int32_t>& pair);
