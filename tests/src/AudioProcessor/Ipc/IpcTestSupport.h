#pragma once

// What the interprocess tests share: a fake signal path behind the "IPC"
// handler's seam, a recording "Test" namespace, an editor's dispatch with
// both registered, and waiting without hanging.

#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/Ipc/IPCNativeCommandHandler.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"
#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"

namespace ipc_test {

using namespace std::chrono_literals;

// Polls until `done` holds, at most a bound (a fault fails instead of hanging).
template <typename Done>
bool eventually(Done done, std::chrono::milliseconds bound = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The top-level chain of a signal path as the pedal ids of its effects ("" for
// one that is no designed pedal). A removal that does not take can be asked for.
class FakeSignalPath {
public:
    explicit FakeSignalPath(std::vector<std::string> rows = {}) : rows_(std::move(rows)) {}

    IPCNativeCommandHandler::SignalPath seam() {
        return {[this](const std::string& pedalId) {
                    std::lock_guard<std::mutex> hold(lock_);
                    const auto found = std::find(rows_.begin(), rows_.end(), pedalId);
                    if (pedalId.empty() || found == rows_.end())
                        return SPIndex::none();
                    return SPIndex{0, static_cast<int32_t>(found - rows_.begin())};
                },
                [this](SPIndex position) {
                    std::lock_guard<std::mutex> hold(lock_);
                    ++removals_;
                    if (removalTakes_ && position.section == 0 && position.row >= 0 &&
                        position.row < static_cast<int32_t>(rows_.size()))
                        rows_.erase(rows_.begin() + position.row);
                },
                [this] {
                    std::lock_guard<std::mutex> hold(lock_);
                    return static_cast<int>(rows_.size());
                }};
    }

    std::vector<std::string> rows() const {
        std::lock_guard<std::mutex> hold(lock_);
        return rows_;
    }
    int removals() const {
        std::lock_guard<std::mutex> hold(lock_);
        return removals_;
    }
    void setRemovalTakes(bool takes) {
        std::lock_guard<std::mutex> hold(lock_);
        removalTakes_ = takes;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> rows_;
    int removals_ = 0;
    bool removalTakes_ = true;
};

// One command of the "Test" namespace as it ran.
struct Run {
    std::string editor;  // the tag of the dispatch that ran it
    std::string command;
    Json::Value parameter;
    std::thread::id thread;
    CommandOrigin origin;
};

// What every "Test" command of every editor of a test ran, in order.
class RunLog {
public:
    void add(Run run) {
        std::lock_guard<std::mutex> hold(lock_);
        runs_.push_back(std::move(run));
    }
    std::vector<Run> runs() const {
        std::lock_guard<std::mutex> hold(lock_);
        return runs_;
    }
    std::size_t size() const {
        std::lock_guard<std::mutex> hold(lock_);
        return runs_.size();
    }
    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        runs_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<Run> runs_;
};

// An editor's dispatch as the editor registers it, with "IPC" over the fake
// path, and "Test": "Record" (logs the run), "Throw", and "Call" (logs the
// run, then calls `onCall`).
inline std::unique_ptr<NativeCommandDispatch> makeEditorDispatch(const std::string& tag, FakeSignalPath& path,
                                                                 RunLog& runs,
                                                                 std::function<void()>* onCall = nullptr) {
    auto dispatch = std::make_unique<NativeCommandDispatch>(nullptr, nullptr);
    dispatch->registerHandler("IPC", std::make_unique<IPCNativeCommandHandler>(path.seam()));
    auto record = [tag, &runs](NativeContext& context) {
        runs.add({tag, context.command, context.parameter, std::this_thread::get_id(), context.origin});
    };
    dispatch->registerHandler(
        "Test", std::make_unique<dispatch_test::ListHandler>(dispatch_test::ListHandler{
                    {"Record", record},
                    {"Throw", [](NativeContext&) { throw std::runtime_error("broken command"); }},
                    {"Call",
                     [record, onCall](NativeContext& context) {
                         record(context);
                         if (onCall != nullptr && *onCall)
                             (*onCall)();
                     }},
                }));
    return dispatch;
}

// The message of a command, as an instance sends it.
inline std::string message(const std::string& command, const Json::Value& parameter = Json::Value()) {
    Json::Value root(Json::objectValue);
    root["cmd"] = command;
    root["param"] = parameter;
    return zorv::native::styledJsonText(root);
}

}  // namespace ipc_test
