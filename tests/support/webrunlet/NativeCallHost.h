#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"

namespace webrunlet::test {

// The host's side of the native-call pipes, on real pipes, with a thread of
// its own: it reads every two-frame message, answers each native call with
// one reply frame (load notices get none) and keeps what it read.
class NativeCallHost {
public:
    using Answer = std::function<std::string(const zorv::pipe::NativeMessage& call)>;

    // By default a call is answered with "reply:" + name + ":" + parameter.
    explicit NativeCallHost(Answer answer = {});
    ~NativeCallHost();
    NativeCallHost(const NativeCallHost&) = delete;
    NativeCallHost& operator=(const NativeCallHost&) = delete;

    // The ends the sub-process's handler gets (each once).
    zorv::process::PipeEnd takeCallWriteEnd() { return std::move(childCalls_); }
    zorv::process::PipeEnd takeReplyReadEnd() { return std::move(childReplies_); }

    std::vector<zorv::pipe::NativeMessage> messages() const;
    // Waits until at least n messages have arrived or the time is up.
    bool waitForMessages(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // How the reading thread ended: empty while it runs or after a stop.
    std::string failure() const;

    // The host goes away: its thread stops and both its ends close, so the
    // child's writes fail and its reads meet the end of the pipe.
    void vanish();

private:
    void run();

    Answer answer_;
    zorv::process::PipeEnd calls_;         // host reads calls here
    zorv::process::PipeEnd childCalls_;
    zorv::process::PipeEnd childReplies_;
    std::unique_ptr<zorv::pipe::PipeWriter> replyWriter_;
    zorv::process::StopSignal stop_;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<zorv::pipe::NativeMessage> messages_;
    std::string failure_;
};

}  // namespace webrunlet::test
