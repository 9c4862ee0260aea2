#include "src/AudioProcessor/utility/TextEncoding.h"

#include "dsp/framework/WideText.h"

// The conversion itself lives in the framework, so that effect ids and
// names, log lines and JSON texts all convert the same way.
namespace zorv {

std::string wideToUtf8(std::wstring_view text) { return DSPLib::wideToUtf8(text); }

std::string validUtf8(std::string_view text) { return DSPLib::validUtf8(text); }

}  // namespace zorv
