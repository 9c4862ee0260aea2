#pragma once

#include <string>

// printf-style formatters for parameter texts and names. Output is cut to
// kFormatLimit characters, and numbers are always formatted in the "C" locale.
inline constexpr int kFormatLimit = 2047;

std::wstring formatWString(const wchar_t* format, ...);
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Count of wide characters before the terminating zero (0 for null or empty).
int wstringLength(const wchar_t* text) noexcept;
