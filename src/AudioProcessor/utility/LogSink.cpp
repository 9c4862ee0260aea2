#include "src/AudioProcessor/utility/LogSink.h"

#include <juce_core/juce_core.h>

#include <new>

#include "platform/files/PrivateFolder.h"
#include "src/AudioProcessor/utility/EncryptedFileLogger.h"
#include "src/AudioProcessor/utility/LogKey.h"

namespace zorv {

LogSink::LogSink(std::string publicKeyPem) : keyPem_(std::move(publicKeyPem)) {}

LogSink::~LogSink() = default;

LogSink::AttachResult LogSink::attach(const std::filesystem::path& logFolder) {
    AttachResult result{Attach::joined, logFolder};
    std::string refused;
    bool keyUnusable = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        ++count_;
        attached_.store(count_, std::memory_order_release);
        if (!logger_)
            logger_ = std::make_unique<EncryptedFileLogger>(keyPem_);

        // The open file keeps its folder. Its folder is checked and opened
        // again at every attach, so one removed meanwhile (a cleaned
        // temporary folder) is made again.
        const bool hadFile = logger_->hasFile();
        const std::filesystem::path folder = hadFile ? logger_->folder() : logFolder;
        if (hadFile)
            result = {folder.lexically_normal() == logFolder.lexically_normal() ? Attach::joined
                                                                                   : Attach::keptOtherFolder,
                      folder};
        else
            result = {Attach::opened, folder};
        files::PrivateFolder checked = files::PrivateFolder::open(folder, refused);
        if (checked.isOpen()) {
            logger_->setFile(std::move(checked), kFileName);
            logger_->open();
        } else {
            logger_->clearFile();
            result = {Attach::folderRefused, folder};
        }
        keyUnusable = !logger_->keyUsable();
    }
    // Said after the lock is released, and straight to the debug output: a
    // log line would come back into this sink.
    if (!refused.empty())
        juce::Logger::outputDebugString("ZORV FX log: " + juce::String(refused) + "; no log file is written");
    if (keyUnusable)
        juce::Logger::outputDebugString(
            "ZORV FX log: the log key does not give 128-byte RSA blocks; the log file gets no blocks");
    return result;
}

void LogSink::detach() {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0)
        return;
    --count_;
    attached_.store(count_, std::memory_order_release);
    if (count_ == 0 && logger_)
        logger_->clearFile();
}

bool LogSink::write(std::string_view line) {
    if (attached_.load(std::memory_order_acquire) == 0)
        return false;
    // The lock covers the whole line, so its blocks are contiguous.
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0)
        return false;
    logger_->logUtf8(line);
    return true;
}

bool LogSink::setKey(std::string publicKeyPem) {
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ != 0)
        return false;
    keyPem_ = std::move(publicKeyPem);
    logger_.reset();
    return true;
}

LogSink& logSink() {
    // Static storage, never destroyed: host threads may log while a plug-in
    // library is unloaded.
    alignas(LogSink) static unsigned char storage[sizeof(LogSink)];
    static LogSink* const sink = new (storage) LogSink(std::string(buildLogKeyPem()));
    return *sink;
}

}  // namespace zorv
