#include "src/AudioProcessor/CefIntegration/CefWebview.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <unistd.h>

#include "import/QzModel/ScopeLogger.h"
#include "platform/process/ChildProcess.h"
#include "platform/process/ChildReaper.h"
#include "src/AudioProcessor/utility/InstallFolder.h"
#include "src/AudioProcessor/utility/QzLog.h"

using zorv::pipe::CPipeException;
using zorv::pipe::NativeMessage;
using zorv::pipe::PipeFailure;
using zorv::pipe::PipeWriter;
using zorv::process::ChildDescriptor;
using zorv::process::PipeEnd;
using zorv::process::PipePair;
using zorv::process::StopSignal;

// What the pipe-handling thread owns: its two pipe ends and its stop signal,
// the delegate it hands messages to, and the flags by which a stop and the
// destructor learn where it is. It lives as long as its last owner, the web
// view or the thread.
struct CefWebview::PipeThread {
    explicit PipeThread(IWebview* view) : view(view) {}

    IWebview* const view;  // passed to the delegate; touched only while calls are handed on

    // Set by create before the thread starts; the thread's own afterwards.
    PipeEnd nativeCalls;
    std::unique_ptr<PipeWriter> replies;
    std::unique_ptr<StopSignal> stop;
    std::atomic<int> threadId{0};

    std::mutex lock;
    std::condition_variable changed;
    IWebviewDelegate* delegate = nullptr;
    bool inDelegateCall = false;
    // A stop gave up waiting: no further delegate calls, no further replies.
    bool abandoned = false;
    bool ended = false;  // set by the thread itself, as its last step

    void run();
    // False when the thread is to leave its loop.
    bool handle(const NativeMessage& message);
    template <class Call>
    bool callDelegate(const char* what, const std::string& name, Call&& call);

    void abandon() {
        std::lock_guard<std::mutex> hold(lock);
        abandoned = true;
    }
    bool hasEnded() {
        std::lock_guard<std::mutex> hold(lock);
        return ended;
    }
    // Waits for the end at most `bound` (for ever without one).
    bool waitForEnd(std::optional<std::chrono::milliseconds> bound) {
        std::unique_lock<std::mutex> hold(lock);
        if (!bound) {
            changed.wait(hold, [this] { return ended; });
            return true;
        }
        return changed.wait_for(hold, *bound, [this] { return ended; });
    }
};

void CefWebview::PipeThread::run() {
    threadId.store(static_cast<int>(::gettid()), std::memory_order_relaxed);
    qzLog(__FILE__, __LINE__, "HandleCefCommandThread start");
    try {
        for (;;) {
            const NativeMessage message = zorv::pipe::ReadNativeMessage(nativeCalls, stop.get());
            // The stop signal is looked at after each complete message, and
            // wakes the read while it waits for the next one.
            if (!handle(message) || stop->fired()) {
                qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), receive stop event");
                break;
            }
        }
    } catch (const CPipeException& e) {
        if (e.cause() == PipeFailure::stopped)
            qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), receive stop event");
        else
            qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), Got CPipeException");
    } catch (const std::exception& e) {
        // No memory for a frame: the stream is lost like after a pipe failure.
        qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), %s", e.what());
    }
    qzLog(__FILE__, __LINE__, "HandleCefCommandThread end");
    {
        std::lock_guard<std::mutex> hold(lock);
        ended = true;
    }
    changed.notify_all();
}

bool CefWebview::PipeThread::handle(const NativeMessage& message) {
    if (message.isLoadNotice()) {
        qzLog(__FILE__, __LINE__, "FINISHLOADING %s", message.second.c_str());
        return callDelegate("the page event", message.second,
                            [&](IWebviewDelegate& d) { d.onWebviewEvent(view, message.second); });
    }
    // Every native call gets exactly one reply, also without a delegate and
    // when the delegate fails: the sub-process waits for it.
    std::string reply;
    if (!callDelegate("the native command", message.first,
                      [&](IWebviewDelegate& d) { reply = d.handleNativeCommand(message.first, message.second); }))
        return false;
    if (reply.size() > zorv::pipe::kMaxFrameBytes) {
        qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), the reply to %s is above the frame limit (%zu bytes), answered empty",
              message.first.c_str(), reply.size());
        reply.clear();
    }
    replies->writeFrame(reply);
    return true;
}

template <class Call>
bool CefWebview::PipeThread::callDelegate(const char* what, const std::string& name, Call&& call) {
    IWebviewDelegate* target = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (abandoned)
            return false;
        target = delegate;
        if (target == nullptr)
            return true;
        inDelegateCall = true;
    }
    // Nothing the delegate throws may leave this thread: it would end the process.
    try {
        call(*target);
    } catch (const std::exception& e) {
        qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), %s %s raised: %s", what, name.c_str(), e.what());
    } catch (...) {
        qzLog(__FILE__, __LINE__, "HandleCefCommandThread(), %s %s raised an unknown exception", what, name.c_str());
    }
    bool goOn = false;
    {
        std::lock_guard<std::mutex> hold(lock);
        inDelegateCall = false;
        goOn = !abandoned;
    }
    changed.notify_all();
    return goOn;
}

// --- CefWebview ---

CefWebview::CefWebview() : CefWebview(Settings{}) {}

CefWebview::CefWebview(Settings settings)
    : settings_(std::move(settings)), pipeThread_(std::make_shared<PipeThread>(this)) {}

CefWebview::~CefWebview() {
    QZ_SCOPE_LOG("CefWebview::~CefWebview");
    PipeThread& t = *pipeThread_;
    const bool onPipeThread = threadStarted_ && std::this_thread::get_id() == threadId_;
    if (threadStarted_) {
        // Normally Stop has ended the thread already; otherwise end it now.
        if (t.stop)
            t.stop->fire();
        t.abandon();
    }
    if (commandWriterOwner_)
        commandWriterOwner_->close();
    outputReader_.close();
    // A delegate call still in progress finishes before the delegate may go.
    if (threadStarted_ && !onPipeThread)
        t.waitForEnd(std::nullopt);
    if (thread_.joinable()) {
        if (onPipeThread)
            thread_.detach();
        else
            thread_.join();
    }
    // A sub-process left running ends on its closed command pipe, or later:
    // the reaper takes it, so no zombie stays.
    if (const pid_t pid = subProcessId(); pid != 0)
        zorv::process::reapWhenEnded(pid);
}

void CefWebview::create(juce::Component* parent, const std::string& pageAddress, bool /*flag*/) {
    if (created_) {
        qzLog(__FILE__, __LINE__, "[ERROR] CefWebview::create refused: this web view has been created already");
        return;
    }
    created_ = true;
    const std::uint32_t parentWindow = settings_.parentWindow ? settings_.parentWindow(parent) : 0;

    PipePair command = zorv::process::makePipe();
    PipePair output = zorv::process::makePipe();
    PipePair nativeCall = zorv::process::makePipe();
    PipePair reply = zorv::process::makePipe();
    for (const PipePair* pair : {&command, &output, &nativeCall, &reply}) {
        if (!pair->ok()) {
            qzLog(__FILE__, __LINE__, "[ERROR] unable to create the pipes to webrunlet, errno= %d", pair->error);
            return;
        }
    }
    commandWriterOwner_ = std::make_unique<PipeWriter>(std::move(command.writeEnd), kWriteBound);
    outputReader_ = std::move(output.readEnd);
    PipeThread& t = *pipeThread_;
    t.nativeCalls = std::move(nativeCall.readEnd);
    t.replies = std::make_unique<PipeWriter>(std::move(reply.writeEnd), kWriteBound);
    // Made before the thread starts, so no stop can come too early for it.
    t.stop = std::make_unique<StopSignal>();

    qzLog(__FILE__, __LINE__, "create pipe handling thread");
    try {
        thread_ = std::thread([state = pipeThread_] { state->run(); });
        threadId_ = thread_.get_id();
        threadStarted_ = true;
    } catch (const std::system_error& e) {
        qzLog(__FILE__, __LINE__, "[ERROR] Failed to create pipe handling thread, GetLastError()= %d", e.code().value());
    }

    // The record goes into the pipe before the sub-process exists; it names
    // the sub-process's own descriptor numbers for its two native-call ends.
    qzLog(__FILE__, __LINE__, "write init data to output pipe");
    try {
        commandWriterOwner_->writeStartupRecord(
            {parentWindow, pageAddress, zorv::pipe::kChildNativeCallFd, zorv::pipe::kChildReplyFd});
    } catch (const CPipeException& e) {
        qzLog(__FILE__, __LINE__, "[ERROR] unable to write init data to webrunlet (%s)", e.what());
    }
    // Scripts may go out from now on, after the record.
    commandWriter_.store(commandWriterOwner_.get(), std::memory_order_release);

    qzLog(__FILE__, __LINE__, "pipe for the child process's STDIN= %x, pipe for the child process's STDOUT= %x",
          static_cast<unsigned>(command.readEnd.fd()), static_cast<unsigned>(output.writeEnd.fd()));
    qzLog(__FILE__, __LINE__, "create sub process");

    std::string folder = settings_.mainFolder ? settings_.mainFolder() : findPluginPackMainFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    zorv::process::ChildStart start;
    start.executable = folder + "Webrunlet";
    if (settings_.dpiAware)
        start.arguments.push_back("--dpiaware");
    start.workingFolder = folder;
    start.descriptors = {ChildDescriptor::of(command.readEnd.fd()), ChildDescriptor::of(output.writeEnd.fd()),
                         ChildDescriptor::nullDevice(), ChildDescriptor::of(nativeCall.writeEnd.fd()),
                         ChildDescriptor::of(reply.readEnd.fd())};
    const std::string commandLine = "\"" + start.executable + "\"" + (settings_.dpiAware ? " --dpiaware" : "");
    qzLog(__FILE__, __LINE__, "cmdLine=%s", commandLine.c_str());

    const zorv::process::StartResult started = zorv::process::startChild(start);
    if (started.pid == 0)
        qzLog(__FILE__, __LINE__, "GetLastError:%d", started.error);
    subProcessId_.store(started.pid, std::memory_order_relaxed);

    // In every case: once only the sub-process holds its ends, its end (or a
    // failed start) breaks the pipes, and the pipe-handling thread wakes.
    command.readEnd.close();
    output.writeEnd.close();
    nativeCall.writeEnd.close();
    reply.readEnd.close();
}

void CefWebview::setSize(int /*width*/, int /*height*/) {}

void CefWebview::show() {}

void CefWebview::hide() {}

void CefWebview::writeCommand(std::string_view text) {
    PipeWriter* writer = commandWriter_.load(std::memory_order_acquire);
    if (writer == nullptr)
        throw CPipeException(PipeFailure::brokenPipe);
    try {
        writer->writeFrame(text);
    } catch (const CPipeException& e) {
        // A sub-process that takes nothing for the whole bound is gone for
        // us: no later writer waits for it again.
        if (e.cause() == PipeFailure::writeStalled)
            writer->markBroken();
        throw;
    }
}

std::string CefWebview::evaluateJavaScript(const std::string& script) {
    try {
        writeCommand(script);
    } catch (const CPipeException& e) {
        if (e.cause() != PipeFailure::frameTooLarge)
            throw;
        qzLog(__FILE__, __LINE__, "[ERROR] script of %zu bytes is above the frame limit, dropped", script.size());
    }
    return {};
}

void CefWebview::setDelegate(IWebviewDelegate* delegate) {
    std::lock_guard<std::mutex> hold(pipeThread_->lock);
    pipeThread_->delegate = delegate;
}

IWebviewDelegate* CefWebview::getDelegate() {
    std::lock_guard<std::mutex> hold(pipeThread_->lock);
    return pipeThread_->delegate;
}

bool CefWebview::pipeThreadRunning() const noexcept { return threadStarted_ && !pipeThread_->hasEnded(); }

void CefWebview::Stop() {
    QZ_SCOPE_LOG("CefWebview::Stop");
    if (!StopWebrunlet())
        qzLog(__FILE__, __LINE__, "[ERROR] wait for webrunlet terminated tetimeout");
    if (!StopTheHandleCefCommandThread())
        qzLog(__FILE__, __LINE__, "[ERROR] wait for HandleCefCommandThread terminated tetimeout");
}

bool CefWebview::StopWebrunlet() {
    QZ_SCOPE_LOG("CefWebview::StopWebrunlet");
    qzLog(__FILE__, __LINE__, "Send quit msg to webrunlet through pipe");
    if (commandWriter_.load(std::memory_order_acquire) != nullptr) {
        try {
            writeCommand(zorv::pipe::kQuitCommand);
        } catch (const CPipeException&) {
            qzLog(__FILE__, __LINE__, "unable to send quit msg to webrunlet");
        }
    }
    qzLog(__FILE__, __LINE__, "Wait till webrunlet close");
    const pid_t pid = subProcessId();
    if (pid == 0)
        return true;
    // A sub-process that crashed stays waitable until it is reaped here: its
    // crash shows as the failed "quit" above, and the wait succeeds.
    const zorv::process::WaitResult waited = zorv::process::waitForChild(pid, kStopBound);
    switch (waited.outcome) {
        case zorv::process::WaitOutcome::ended:
            qzLog(__FILE__, __LINE__, "webrunlet exits");
            if (waited.signal != 0)
                qzLog(__FILE__, __LINE__, "webrunlet was ended by signal %d", waited.signal);
            subProcessId_.store(0, std::memory_order_relaxed);
            return true;
        case zorv::process::WaitOutcome::timedOut:
            // Left running, not killed; the destructor hands it to the reaper.
            qzLog(__FILE__, __LINE__, "ERR! wait for webrunlet timeout");
            return false;
        case zorv::process::WaitOutcome::notOurs:
            // Reaped elsewhere: the id may name another process by now, so it is forgotten.
            qzLog(__FILE__, __LINE__, "openProcess failed");
            subProcessId_.store(0, std::memory_order_relaxed);
            return false;
    }
    return false;
}

bool CefWebview::StopTheHandleCefCommandThread() {
    QZ_SCOPE_LOG("CefWebview::StopTheHandleCefCommandThread");
    PipeThread& t = *pipeThread_;
    if (!threadStarted_ || t.hasEnded()) {
        if (thread_.joinable())
            thread_.join();
        return true;
    }
    qzLog(__FILE__, __LINE__, "The HandleCefCommandThread is running, m_ThreadId= %x",
          static_cast<unsigned>(t.threadId.load(std::memory_order_relaxed)));
    if (t.stop && t.stop->valid()) {
        t.stop->fire();
        qzLog(__FILE__, __LINE__, "Notify the HandleCefCommandThread to stop.");
    }
    if (t.waitForEnd(kStopBound)) {
        if (thread_.joinable())
            thread_.join();
        qzLog(__FILE__, __LINE__, "The HandleCefCommandThread stop complete.");
        return true;
    }
    // Still inside a native command. Killing it would leave its locks held
    // and the heap half-changed: it is left to finish on its own, hands
    // nothing more to the delegate and writes no further reply.
    qzLog(__FILE__, __LINE__, "Wait for the HandleCefCommandThread timeout, stop thread safely.");
    t.abandon();
    if (thread_.joinable())
        thread_.detach();
    return false;
}
