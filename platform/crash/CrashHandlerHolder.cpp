/*
 * Shares one crash handler among many users by counting them under a mutex. Only the step from 0
 * to 1 installs and only the step from 1 to 0 removes, and both calls run with the lock held, so
 * an install and a removal cannot overlap.
 */
#include "platform/crash/CrashHandlerHolder.h"

#include <new>

namespace zorv::crash {

CrashHandlerHolder::AttachResult CrashHandlerHolder::attach(const std::filesystem::path& dumpFolder) {
    std::lock_guard<std::mutex> hold(lock_);
    if (attachments_++ == 0) {
        dumpFolder_ = dumpFolder;
        handler_.install(dumpFolder_);
        return {Attach::installed, dumpFolder_};
    }
    // Compares spelling only, without asking the disk: "/a/./b" equals "/a/b", but a symbolic link
    // to it counts as another folder.
    const bool same = dumpFolder.lexically_normal() == dumpFolder_.lexically_normal();
    return {same ? Attach::joined : Attach::keptOtherFolder, dumpFolder_};
}

void CrashHandlerHolder::detach() {
    std::lock_guard<std::mutex> hold(lock_);
    if (attachments_ == 0)
        return;
    if (--attachments_ == 0) {
        handler_.remove();
        dumpFolder_.clear();
    }
}

int CrashHandlerHolder::attachments() const {
    std::lock_guard<std::mutex> hold(lock_);
    return attachments_;
}

CrashHandlerHolder& processCrashHandler() {
    alignas(CrashHandlerHolder) static unsigned char storage[sizeof(CrashHandlerHolder)];
    static CrashHandlerHolder* const holder = new (storage) CrashHandlerHolder(platformCrashHandler());
    return *holder;
}

}  // namespace zorv::crash
