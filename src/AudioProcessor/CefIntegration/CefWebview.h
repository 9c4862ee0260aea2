#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <sys/types.h>

#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/CefIntegration/IWebview.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"

// The web view of the editor: the page runs in the browser sub-process
// "Webrunlet" of the install folder, which this class starts on four pipes
// (command and output, native call and reply), tells where to show the page
// through the start-up record, and ends again. A thread of its own,
// HandleCefCommandThread, reads the page's native calls and load notices and
// hands them to the delegate; scripts go out as command frames.
//
// No thread is ever killed. The pipe-handling thread waits on its pipe and on
// a stop signal together; one that is still inside a native command when its
// stop bound runs out is left to finish on its own, with no further call to
// the delegate and no reply, and the destructor waits for it before the
// delegate can go away.
class CefWebview : public IWebview {
public:
    // The 32-bit native window id of a component (the editor supplies the X11
    // id of its embedding window); 0 means no parent window.
    using ParentWindowResolver = std::function<std::uint32_t(juce::Component*)>;

    struct Settings {
        ParentWindowResolver parentWindow;     // empty: always 0
        std::function<std::string()> mainFolder;  // empty: findPluginPackMainFolder
        bool dpiAware = false;                 // passes "--dpiaware" on
    };

    // How long a stop waits for the sub-process and for the pipe-handling
    // thread, and how long a command or reply write may see the other side
    // take nothing before the channel counts as broken.
    static constexpr std::chrono::milliseconds kStopBound{1000};
    static constexpr std::chrono::milliseconds kWriteBound{1000};

    CefWebview();
    explicit CefWebview(Settings settings);
    ~CefWebview() override;
    CefWebview(const CefWebview&) = delete;
    CefWebview& operator=(const CefWebview&) = delete;

    // Starts everything, once per web view; a second call is refused.
    void create(juce::Component* parent, const std::string& pageAddress, bool flag) override;
    void setSize(int width, int height) override;
    // One command frame. Raises CPipeException when the command pipe is gone,
    // broken, or took nothing for kWriteBound (the channel then stays broken).
    // A script above the frame limit is dropped with a log line.
    std::string evaluateJavaScript(const std::string& script) override;
    void setDelegate(IWebviewDelegate* delegate) override;
    void show() override;
    void hide() override;
    IWebviewDelegate* getDelegate() override;
    // "quit", then at most kStopBound for the sub-process and kStopBound for
    // the pipe-handling thread.
    void Stop() override;

    // The two steps of Stop; true on success.
    bool StopWebrunlet();
    bool StopTheHandleCefCommandThread();

    // The sub-process's id: 0 before the start, after a failed start and once
    // it was seen to end.
    pid_t subProcessId() const noexcept { return subProcessId_.load(std::memory_order_relaxed); }
    // True from the start of the pipe-handling thread until it has ended.
    bool pipeThreadRunning() const noexcept;

private:
    struct PipeThread;

    void writeCommand(std::string_view text);

    Settings settings_;
    // Shared with the pipe-handling thread, which may outlive a stop that gave up on it.
    std::shared_ptr<PipeThread> pipeThread_;
    std::thread thread_;
    std::thread::id threadId_;
    bool threadStarted_ = false;
    bool created_ = false;
    std::unique_ptr<zorv::pipe::PipeWriter> commandWriterOwner_;
    std::atomic<zorv::pipe::PipeWriter*> commandWriter_{nullptr};  // published by create after the record
    zorv::process::PipeEnd outputReader_;  // kept open for the sub-process's life, never read
    std::atomic<pid_t> subProcessId_{0};
};
