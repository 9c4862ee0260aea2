#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"

namespace zorv::test {

// An effect of the process-wide registry as its own class; null when the id
// makes something else.
template <class T>
std::unique_ptr<T> makeAs(const char* id) {
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    T* typed = dynamic_cast<T*>(fx.get());
    if (!typed)
        return nullptr;
    fx.release();
    return std::unique_ptr<T>(typed);
}

// How many leading samples of two signals agree bit for bit.
inline std::size_t leadingSameBits(const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && std::bit_cast<uint32_t>(a[n]) == std::bit_cast<uint32_t>(b[n]))
        ++n;
    return n;
}

inline std::string utf8(const std::wstring& w) { return std::string(w.begin(), w.end()); }

}  // namespace zorv::test
