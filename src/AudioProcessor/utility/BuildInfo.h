#pragma once

#include <string>
#include <string_view>

// "a.b.c.d.Release" for the version set in the build, "1.0.0.NoVer" without one.
std::string getModuleVersionString();

// "\nZorv Plugin version <version>commit: <revision>\nBuilt at <time> <date>\t",
// logged through "%s" when an audio processor starts.
std::string getBuildInfoString();

// Appends the folder separator ('/') unless the path already ends in one.
void ensureTrailingBackslash(std::wstring& path);

// One wide character per byte, without decoding: each byte is taken as a
// signed 8-bit value and widened through 16 bits, so bytes 0x80..0xFF become
// U+FF80..U+FFFF. For ASCII texts (exception names, folder paths).
std::wstring copyStringRange(std::string_view text);

namespace zorv {

// The pure forms of the two texts, for any version and stamp.
std::string moduleVersionString(std::string_view version);
std::string buildInfoString(std::string_view moduleVersion, std::string_view revision,
                            std::string_view time, std::string_view date);

// What the build embedded in this module: the version ("" when none was set),
// the 40 hex digits of the built commit (zeros outside a git checkout), and
// the compiler's time ("hh:mm:ss") and date ("Mmm dd yyyy").
std::string_view embeddedVersion();
std::string_view sourceRevision();
std::string_view buildTime();
std::string_view buildDate();

}  // namespace zorv
