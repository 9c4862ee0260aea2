/*
 * Looks up shared names by index, key or bit, and holds two folder names that can each be replaced
 * once. A lookup that finds nothing answers with an empty view. The folder names live in
 * function-local statics, where setters take a mutex and readers only load an atomic pointer.
 */
#include "dsp/framework/ProgramConstants.h"

#include <atomic>
#include <mutex>

namespace zorv {

std::wstring_view noteName(int32_t index) noexcept {
    return (index >= 0 && index < static_cast<int32_t>(noteNames.size())) ? noteNames[static_cast<size_t>(index)]
                                                                           : std::wstring_view();
}

std::string_view distortionBlockId(std::string_view key) noexcept {
    for (const KeyToId& entry : distortionBlockIds)
        if (entry.key == key)
            return entry.id;
    return {};
}

std::string_view ampStageBlockKey(int32_t index) noexcept {
    return (index >= 0 && index < static_cast<int32_t>(ampStageBlockKeys.size()))
               ? ampStageBlockKeys[static_cast<size_t>(index)]
               : std::string_view();
}

// Compares the whole value, so a combined mask such as 3 matches no case; pass one bit at a time.
std::string_view packVersionForKindBit(uint32_t bit) noexcept {
    switch (bit) {
    case 1: return "1.4";
    case 2: return "1.5";
    case 4: return "1.5";
    default: return {};
    }
}

namespace {

// A name that starts at its initial value and can be set once. Readers see
// either the initial value or the whole new one: the new text is written
// before its pointer is published, and never changes afterwards.
class SetOnceName {
public:
    explicit constexpr SetOnceName(std::string_view initial) : initial_(initial) {}

    std::string_view get() const noexcept {
        // Acquire pairs with the release store in set: a reader that sees the pointer also sees
        // the finished text.
        const std::string* set = value_.load(std::memory_order_acquire);
        return set ? std::string_view(*set) : initial_;
    }

    bool set(std::string_view name) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Relaxed is enough here, as the mutex already orders the setters.
        if (value_.load(std::memory_order_relaxed))
            return false;
        // Copies the text, so the caller's buffer need not outlive the call. If the copy throws,
        // nothing is published and the name can still be set.
        storage_.assign(name);
        value_.store(&storage_, std::memory_order_release);
        return true;
    }

private:
    // Only a view, so the initial text must outlive this object; the two uses below pass
    // constants.
    std::string_view initial_;
    std::string storage_;
    std::atomic<const std::string*> value_{nullptr};
    std::mutex mutex_;
};

SetOnceName& productFolder() {
    static SetOnceName name(productFolderNameInitial);
    return name;
}

SetOnceName& pedalFolderKey() {
    static SetOnceName name(pedalProductFolderKeyInitial);
    return name;
}

}  // namespace

std::string_view productFolderName() noexcept { return productFolder().get(); }
std::string_view pedalProductFolderKey() noexcept { return pedalFolderKey().get(); }
bool setProductFolderName(std::string_view name) { return productFolder().set(name); }
bool setPedalProductFolderKey(std::string_view key) { return pedalFolderKey().set(key); }

}  // namespace zorv
