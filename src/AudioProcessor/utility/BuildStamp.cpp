// The build's stamp. This file includes the generated revision header, so it
// is compiled again whenever the revision changes, and __TIME__ and __DATE__
// then name that build.
#include "ZorvRevision.h"
#include "src/AudioProcessor/utility/BuildInfo.h"

#ifndef ZORV_MODULE_VERSION
#error "ZORV_MODULE_VERSION is set by the build (the project version)"
#endif

namespace zorv {

std::string_view embeddedVersion() { return ZORV_MODULE_VERSION; }
std::string_view sourceRevision() { return ZORV_SOURCE_REVISION; }
std::string_view buildTime() { return __TIME__; }
std::string_view buildDate() { return __DATE__; }

}  // namespace zorv
