#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// File paths and the "file://" addresses the engine shows them under.
namespace webrunlet {

// Each byte but letters, digits, "-._~" and the extra characters given as
// "%" and two capital hex digits, as a page's encodeURIComponent writes it.
std::string percentEncode(std::string_view text, std::string_view alsoKept = {});

// "file://" and the absolute path, each byte but letters, digits, "-._~/"
// percent-encoded (UTF-8 stays UTF-8, a blank becomes "%20").
std::string fileAddressOf(const std::filesystem::path& path);

// The path a "file://" address names: an empty host or "localhost", the
// query and fragment cut off, percent escapes decoded, "." and ".." folded
// lexically. None for any other address, a relative path, or a zero byte.
std::optional<std::filesystem::path> pathOfFileAddress(std::string_view address);

// The page's own file path from the start-up record's page address, which
// is a file path or a "file://" address. None when it is neither.
std::optional<std::filesystem::path> pagePathOf(std::string_view pageAddress);

// True when the path lies below the folder (the folder itself is not
// below it). Both are absolute and lexically normal.
bool isBelowFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace webrunlet
