#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zorv {

class EncryptedFileLogger;

// The one place of a process where log lines become the encrypted log file.
// Processors attach to it while they live: the first attach opens
// "ZORV_FX_enc.log" in the log folder, every attach trims the file and
// appends its welcome, and the last detach closes it. Log lines reach the
// file while at least one processor is attached (JuceLogWritter asks
// write()); before and after, they go to the debug output.
//
// The sink and its file logger are never destroyed, and the frame's
// current-logger pointer is never touched, so no thread that logs can meet a
// logger that another thread has just freed, and closing one plug-in
// instance does not end logging for the others.
class LogSink {
public:
    static constexpr const char* kFileName = "ZORV_FX_enc.log";

    enum class Attach {
        opened,           // the file was opened in this folder
        joined,           // the file was open in this folder already
        keptOtherFolder,  // the file stays open in another processor's folder
        folderRefused,    // the folder failed its check: no file is written
    };
    struct AttachResult {
        Attach kind;
        std::filesystem::path folder;  // where the file is (the refused folder for folderRefused)
    };

    explicit LogSink(std::string publicKeyPem);
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    AttachResult attach(const std::filesystem::path& logFolder);
    // A detach without an attachment is ignored.
    void detach();
    int attachments() const { return attached_.load(std::memory_order_acquire); }

    // Writes one line (UTF-8) to the file while a processor is attached; false
    // when none is, and the line is left to the caller.
    bool write(std::string_view line);

    // Replaces the log key for later openings. Refused (false) while attached.
    // For tests and tools, which cannot read the build key's log.
    bool setKey(std::string publicKeyPem);

private:
    mutable std::mutex lock_;
    int count_ = 0;                 // under lock_
    std::atomic<int> attached_{0};  // count_, for a first look without the lock
    std::string keyPem_;            // under lock_
    std::unique_ptr<EncryptedFileLogger> logger_;  // under lock_; made at the first attach
};

// The sink of this process, with the build's log key. Built on first use and
// never destroyed.
LogSink& logSink();

}  // namespace zorv
