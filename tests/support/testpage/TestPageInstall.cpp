/*
 * Fills an install folder with the sub-process and test pages, and moves the whole process's
 * TMPDIR to an oddly named folder. That folder's path is one function-local static, filled by the
 * UnusualTempFolder constructor and read by its destructor and path(), so path() is empty before
 * construction.
 */
#include "tests/support/testpage/TestPageInstall.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace zorv::test {

namespace fs = std::filesystem;

namespace {

void copyInto(const fs::path& from, const fs::path& to) {
    // Overwriting lets the same folder be installed into twice.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

fs::path& unusualTemp() {
    static fs::path folder;
    return folder;
}

}  // namespace

void installWebrunletWithTestPage(const fs::path& folder) {
    const fs::path page(ZORV_TEST_PAGE_FOLDER);
    fs::create_directories(folder / "HTML");
    copyInto(ZORV_WEBRUNLET_PROGRAM, folder / "Webrunlet");
    copyInto(ZORV_WEBRUNLET_EXTENSION, folder / fs::path(ZORV_WEBRUNLET_EXTENSION).filename());
    copyInto(page / "HTML" / "index.html", folder / "HTML" / "index.html");
    copyInto(page / "probe.html", folder / "HTML" / "popup.html");
    copyInto(page / "probe.html", folder / "outside.html");
}

std::string probePageText() {
    std::ifstream in(fs::path(ZORV_TEST_PAGE_FOLDER) / "probe.html", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

UnusualTempFolder::UnusualTempFolder() {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    // The base is read before TMPDIR is changed below, since temp_directory_path itself looks at
    // TMPDIR. The process id keeps test binaries that run at the same time apart.
    unusualTemp() = (ec ? fs::path("/tmp") : base) / ("zorv web\xC3\xBC " + std::to_string(::getpid()));
    fs::create_directories(unusualTemp(), ec);
    ::setenv("TMPDIR", unusualTemp().c_str(), 1);
}

UnusualTempFolder::~UnusualTempFolder() {
    std::error_code ec;
    fs::remove_all(unusualTemp(), ec);
}

const fs::path& UnusualTempFolder::path() { return unusualTemp(); }

}  // namespace zorv::test
