/*
 * Builds strings from printf-style arguments in two ways: the wide formatter writes to a growing
 * memory stream and trims the result, while the narrow one fills a fixed stack buffer that
 * vsnprintf cuts by itself. Both hold a CLocaleScope until they return, so the calling thread gets
 * its earlier locale back on each path. A null format returns an empty string before the locale is
 * touched.
 */
#include "dsp/framework/StringFormat.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <locale.h>

namespace {

// Formats under the "C" locale on this thread only, whatever the process locale.
class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return c;
    }
    locale_t previous_;
};

}  // namespace

std::wstring formatWString(const wchar_t* format, ...) {
    if (!format)
        return {};
    CLocaleScope cLocale;
    // A memory stream gives the whole output whatever its length; it is cut after.
    wchar_t* text = nullptr;
    size_t length = 0;
    FILE* stream = open_wmemstream(&text, &length);
    if (!stream)
        return {};
    va_list args;
    va_start(args, format);
    vfwprintf(stream, format, args);
    va_end(args);
    // Closing flushes the stream and brings text and length up to date, so both are read only
    // after this.
    std::fclose(stream);
    std::wstring result;
    if (text) {
        // Stops at an embedded zero, matching the narrow formatter, whose result also ends at the
        // first zero.
        result.assign(text, wcsnlen(text, length));
        std::free(text);
    }
    if (result.size() > static_cast<size_t>(kFormatLimit))
        result.resize(kFormatLimit);
    return result;
}

std::string formatString(const char* format, ...) {
    if (!format)
        return {};
    CLocaleScope cLocale;
    // The extra element holds the terminating zero, so 2047 characters fit.
    char buffer[kFormatLimit + 1] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string(buffer);
}

int wstringLength(const wchar_t* text) noexcept {
    return text ? static_cast<int>(std::wcslen(text)) : 0;
}
