#include "dsp/framework/FxFactory.h"

#include <cxxabi.h>

#include <cstdlib>

namespace DSPLib {

std::string unqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    // Effect classes are plain classes; cut any namespace ("(anonymous namespace)::" included).
    const size_t colon = name.rfind("::");
    if (colon != std::string::npos)
        name.erase(0, colon + 2);
    return name;
}

}  // namespace DSPLib
