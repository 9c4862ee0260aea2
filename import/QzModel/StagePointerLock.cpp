/*
 * Creates the mutex on the first call, an initialisation that C++ makes thread-safe.
 */
#include "import/QzModel/StagePointerLock.h"

namespace zorv::models {

std::mutex& stagePointerLock() noexcept {
    static std::mutex lock;
    return lock;
}

}  // namespace zorv::models
