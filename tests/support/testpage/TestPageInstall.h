#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// The browser sub-process with our own test page, for every test that shows
// the real page (the sub-process's, and later the editor's and the window
// tests'). The page (HTML/index.html beside this file) defines the four
// Native.* functions the host calls and reports everything back through
// the native call "Test.Report"; probe.html is a page that is not the
// program's: it calls "Test.Echo" and posts the status it got to its opener
// or parent.
namespace zorv::test {

// Copies Webrunlet, its web-process extension and HTML/index.html into the
// folder (made if missing), and the probe as HTML/popup.html (inside the
// page's folder) and outside.html (beside "HTML", outside it).
void installWebrunletWithTestPage(const std::filesystem::path& folder);

// The probe page's text, for a server to serve.
std::string probePageText();

// A temporary folder whose name holds a blank and a non-ASCII letter, made
// TMPDIR of the whole test binary at its start (before any environment sets
// up), removed at its end. Register it before TempInstallFolder:
//   const auto* tmp = ::testing::AddGlobalTestEnvironment(new zorv::test::UnusualTempFolder);
class UnusualTempFolder : public ::testing::Environment {
public:
    UnusualTempFolder();
    ~UnusualTempFolder() override;
    static const std::filesystem::path& path();
};

}  // namespace zorv::test
