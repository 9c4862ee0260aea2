#pragma once

// What the data generators under tools/ share: the float literal they print
// and the one way they write a checked-in file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace zorv::gen {

// A float with 9 significant digits, so that it reads back as the same float;
// always a float literal ("1.0f", not "1f").
inline std::string floatLiteral(float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9gf", static_cast<double>(v));
    std::string s = buf;
    if (s.find_first_of(".e") == std::string::npos)
        s.insert(s.size() - 1, ".0");
    return s;
}

// Writes text to root/relativePath through a temporary file beside it and a
// rename, so a failed run never leaves a half-written file. On failure it
// names the tool and the file on stderr and answers false.
inline bool writeGeneratedFile(const char* tool, const std::filesystem::path& root, const char* relativePath,
                               const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target = root / relativePath;
    const fs::path temp = target.string() + ".tmp";
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, temp.string().c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, temp.string().c_str());
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot rename to %s: %s\n", tool, target.string().c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace zorv::gen
