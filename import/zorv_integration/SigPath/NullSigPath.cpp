/*
 * Creates the shared path on first call; concurrent first calls get the same one.
 */
#include "import/zorv_integration/SigPath/NullSigPath.h"

namespace qz::zorv {

NullSigPath& nullSigPath() {
    static NullSigPath* const path = new NullSigPath;
    return *path;
}

}  // namespace qz::zorv
