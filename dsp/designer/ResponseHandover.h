#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>

#include "dsp/framework/IrBuffer.h"

// Hands impulse responses set on the caller's thread to the audio thread
// without ever touching the convolvers the audio thread is running.
//
// It keeps two sets of Channels convolvers (one per channel of the owner):
// the active set, which only the audio thread uses, and a standby set. The
// caller builds a new set on its own thread (resize and load may allocate
// there) and publishes it: under the claim it trades the new set for the
// standby and marks it ready with one atomic store. At the start of its next
// block the audio thread takes a ready standby by flipping the active index,
// with no allocation, lock or wait; the new responses then play from an empty
// history. A set published before the previous one was taken replaces it, so
// the last set wins.
//
// The state word guards the standby: idle (the caller may claim it), ready (a
// set waits to be taken) and inUse (claimed, by the caller filling it or by
// the audio thread taking it). The caller's thread never writes a standby
// that the audio thread may be taking: it waits (yielding) while the word
// reads inUse; the audio thread never waits, it only skips a standby that is
// being filled. The sets the caller trades out are freed on the caller's thread.
template <std::size_t Channels>
class ResponseHandover {
public:
    using Set = std::array<IrBuffer, Channels>;

    ResponseHandover() = default;
    ResponseHandover(const ResponseHandover&) = delete;
    ResponseHandover& operator=(const ResponseHandover&) = delete;

    // Caller's thread: trades `built` for the standby and marks it ready.
    // `built` comes back holding the set it replaced (an older published set
    // or one the audio thread retired), for the caller to free or reuse.
    void publish(Set& built) noexcept {
        claim();
        std::swap(sets_[static_cast<std::size_t>(1 - active_)], built);
        state_.store(kReady, std::memory_order_release);
    }

    // Audio thread, at the start of a block: makes a ready standby active.
    // True when it did.
    bool takeIfReady() noexcept {
        uint8_t expected = kReady;
        if (!state_.compare_exchange_strong(expected, kInUse, std::memory_order_acquire, std::memory_order_relaxed))
            return false;
        active_ = 1 - active_;
        state_.store(kIdle, std::memory_order_release);
        return true;
    }

    // Set-up only, while no block runs: room for responses of `taps` in every
    // convolver of both sets, so that later hand-overs within it trade sets
    // that never need to grow.
    void reserve(int taps) {
        for (Set& set : sets_)
            for (IrBuffer& buffer : set)
                buffer.reserve(taps);
    }

    // Audio thread (or set-up, while no block runs): the convolver of a channel.
    IrBuffer& active(std::size_t channel) noexcept { return sets_[static_cast<std::size_t>(active_)][channel]; }

    // True while a published set waits to be taken.
    bool isReady() const noexcept { return state_.load(std::memory_order_relaxed) == kReady; }

private:
    static constexpr uint8_t kIdle = 0;
    static constexpr uint8_t kReady = 1;
    static constexpr uint8_t kInUse = 2;

    // Waits out a take (a few instructions) or another caller's trade.
    void claim() noexcept {
        for (;;) {
            uint8_t seen = state_.load(std::memory_order_relaxed);
            if (seen != kInUse &&
                state_.compare_exchange_weak(seen, kInUse, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            std::this_thread::yield();
        }
    }

    std::array<Set, 2> sets_{};
    // Written only by the audio thread while it holds the claim; the caller
    // reads it only while it holds the claim, so the claim orders the two.
    int active_ = 0;
    std::atomic<uint8_t> state_{kIdle};
};
