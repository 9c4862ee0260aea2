#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// Puts a recording `xdg-open` first on PATH for its lifetime: each run
// writes its argument list to a file of the scope's folder, which
// waitForCall() reads. With `missing`, PATH holds only an empty folder, so
// no xdg-open can be found. The old PATH comes back at the end.
class RecordingXdgOpen {
public:
    enum class Mode { recording, missing };

    explicit RecordingXdgOpen(Mode mode = Mode::recording);
    ~RecordingXdgOpen();
    RecordingXdgOpen(const RecordingXdgOpen&) = delete;
    RecordingXdgOpen& operator=(const RecordingXdgOpen&) = delete;

    // The arguments of the first run, or none when it did not run in time.
    std::optional<std::vector<std::string>> waitForCall(
        std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // What its standard input and output were (after waitForCall).
    std::vector<std::string> standardStreams() const;
    // True when it has run so far.
    bool called() const;

private:
    std::filesystem::path folder_;
    std::optional<std::string> oldPath_;
};

}  // namespace zorv::test
