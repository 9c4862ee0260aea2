/*
 * Keeps a processor's active flag, its audio format and the callbacks run on activation changes.
 * The flag is stored before the callbacks run, and they run even when it already had that value.
 * The format is read and written under formatLock().
 */
#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"

namespace qz::audioprocessor {

void AudioProcessor::activate() {
    active_.store(true, std::memory_order_relaxed);
    notifyActivation();
}

void AudioProcessor::deactivate() {
    active_.store(false, std::memory_order_relaxed);
    notifyActivation();
}

void AudioProcessor::notifyActivation() {
    // Over a copy: a callback may add or drop listeners (an exclusive group
    // drops its own while handling one).
    const auto listeners = activationListeners_;
    for (const auto& [owner, callbacks] : listeners)
        for (const ActivationCallback& callback : callbacks)
            if (callback)
                callback();
}

void AudioProcessor::setAudioFormat(const AudioFormat& format) {
    ScopeLock hold(formatLock());
    format_ = format;
    // Runs with the lock still held, so an override that takes long keeps other callers of
    // getAudioFormat waiting.
    audioFormatChanged(format_);
}

AudioFormat AudioProcessor::getAudioFormat() const {
    ScopeLock hold(formatLock());
    return format_;
}

void AudioProcessor::addActivationListener(const void* owner, ActivationCallback callback) {
    // One owner may add several callbacks; they run in the order added and are removed together.
    activationListeners_[owner].push_back(std::move(callback));
}

void AudioProcessor::removeActivationListeners(const void* owner) { activationListeners_.erase(owner); }

void AudioProcessor::clearActivationListeners() { activationListeners_.clear(); }

}  // namespace qz::audioprocessor
