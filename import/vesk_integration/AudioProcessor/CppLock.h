#pragma once

#include <mutex>

// The program's mutex. Recursive, so that the thread holding it (an observer
// told of a change, an owner reacting to one) may take it again.
class CppLock {
public:
    CppLock() = default;
    virtual ~CppLock() = default;
    CppLock(const CppLock&) = delete;
    CppLock& operator=(const CppLock&) = delete;

    void enter() { mutex_.lock(); }
    bool tryEnter() { return mutex_.try_lock(); }
    void exit() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a lock for the scope. A null lock holds nothing, so code that may or
// may not have a lock to take reads the same either way.
class ScopeLock {
public:
    explicit ScopeLock(CppLock* lock) : lock_(lock) {
        if (lock_)
            lock_->enter();
    }
    explicit ScopeLock(CppLock& lock) : ScopeLock(&lock) {}
    virtual ~ScopeLock() {
        if (lock_)
            lock_->exit();
    }
    ScopeLock(const ScopeLock&) = delete;
    ScopeLock& operator=(const ScopeLock&) = delete;

private:
    CppLock* lock_;
};
