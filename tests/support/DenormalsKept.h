#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zorv::test {

// Turns flush-to-zero and denormals-are-zero off for a scope: with either on,
// the processor would hide a broken flush in a feedback loop.
class DenormalsKept {
public:
    DenormalsKept() {
#if defined(__SSE__) || defined(__x86_64__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ & ~(0x8000u | 0x0040u));
#endif
    }
    ~DenormalsKept() {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr(saved_);
#endif
    }
    DenormalsKept(const DenormalsKept&) = delete;
    DenormalsKept& operator=(const DenormalsKept&) = delete;

private:
    unsigned saved_ = 0;
};

}  // namespace zorv::test
