#pragma once

#include <set>
#include <type_traits>
#include <vector>

#include "import/vesk_integration/AudioProcessor/CppLock.h"

class IObserver {
public:
    // Told when the observed subject goes away; the observer may unsubscribe
    // from inside the call.
    virtual void subjectDestroyed() {}
    virtual ~IObserver() = default;
};

// Told of every change of an ObservableVector, on the thread that makes the
// change and while it holds the vector's lock. A vector the audio thread
// processes is locked for as long as an observer runs, so observers do only
// short work and hand anything slow (files, the page) to the message loop.
template <typename T>
class IVectorObserver : public IObserver {
public:
    virtual void willInsert(int /*index*/, T /*element*/) {}
    virtual void didSet(int /*index*/, T /*newElement*/) {}
    virtual void didInsert(int /*index*/, T /*element*/) {}
    virtual void didRemove(int /*index*/, T /*removedElement*/) {}
    virtual void didSwap(int /*indexA*/, int /*indexB*/) {}
};

// A vector of element pointers with its own recursive lock, a set of
// observers told of every change, and an owns flag that makes it delete the
// elements it replaces or removes.
//
// Every change holds the lock until it returns, notifications and deletions
// included, so a reader that holds the lock never sees half a change. size()
// and at() take no lock: a reader that may race a change takes getLock().
// Indexes outside the vector (0..size for insert) change nothing, notify
// nobody and answer false.
//
// Destruction deletes no element, owned or not: an owner that wants them gone
// removes them first.
template <typename T>
class ObservableVector {
    static_assert(std::is_pointer_v<T>, "ObservableVector holds element pointers");

public:
    using Observer = IVectorObserver<T>;

    ObservableVector() = default;
    ObservableVector(const ObservableVector&) = delete;
    ObservableVector& operator=(const ObservableVector&) = delete;

    virtual ~ObservableVector() {
        elements_.clear();
        // Over a copy, so that an observer may unsubscribe (or subscribe
        // another) from inside subjectDestroyed without breaking the loop.
        const std::set<Observer*> observers = observers_;
        for (Observer* o : observers)
            if (observers_.count(o) != 0)
                o->subjectDestroyed();
        observers_.clear();
    }

    // Replaces the element at index. An owning vector deletes the old element
    // after didSet, unless it is the new one or null.
    virtual bool set(int index, T element) {
        ScopeLock hold(lock_);
        if (!(index >= 0 && index < size()))
            return false;
        const T old = elements_[static_cast<size_t>(index)];
        elements_[static_cast<size_t>(index)] = element;
        notify([&](Observer* o) { o->didSet(index, element); });
        if (ownsElements_ && old != nullptr && old != element)
            delete old;
        return true;
    }

    // Inserts before index; index == size() appends.
    virtual bool insert(int index, T element) {
        ScopeLock hold(lock_);
        if (!(index >= 0 && index <= size()))
            return false;
        notify([&](Observer* o) { o->willInsert(index, element); });
        elements_.insert(elements_.begin() + index, element);
        notify([&](Observer* o) { o->didInsert(index, element); });
        return true;
    }

    // Removes the element at index. didRemove still sees it alive; an owning
    // vector deletes it afterwards.
    virtual bool remove(int index) {
        ScopeLock hold(lock_);
        if (!(index >= 0 && index < size()))
            return false;
        const T element = elements_[static_cast<size_t>(index)];
        elements_.erase(elements_.begin() + index);
        notify([&](Observer* o) { o->didRemove(index, element); });
        if (ownsElements_ && element != nullptr)
            delete element;
        return true;
    }

    // Exchanges two elements. The same index twice is no change: no lock is
    // taken and nobody is told.
    virtual bool swap(int indexA, int indexB) {
        if (indexA == indexB)
            return false;
        ScopeLock hold(lock_);
        if (!(indexA >= 0 && indexA < size() && indexB >= 0 && indexB < size()))
            return false;
        std::swap(elements_[static_cast<size_t>(indexA)], elements_[static_cast<size_t>(indexB)]);
        notify([&](Observer* o) { o->didSwap(indexA, indexB); });
        return true;
    }

    int size() const noexcept { return static_cast<int>(elements_.size()); }

    // The element at index; null outside the vector.
    T at(int index) const noexcept {
        return index >= 0 && index < size() ? elements_[static_cast<size_t>(index)] : nullptr;
    }

    CppLock& getLock() const noexcept { return lock_; }

    void setOwnsElements(bool owns) noexcept { ownsElements_ = owns; }
    bool ownsElements() const noexcept { return ownsElements_; }

    // An observer added twice is held once. Both run on the message thread
    // without the lock, and work from inside subjectDestroyed.
    void addObserver(Observer* observer) {
        if (observer)
            observers_.insert(observer);
    }
    void removeObserver(Observer* observer) { observers_.erase(observer); }

private:
    // Tells every observer, in the order of the set, over a copy of it: an
    // observer may subscribe or unsubscribe others (or itself) while it is
    // told, and one unsubscribed meanwhile is not called any more.
    template <typename Call>
    void notify(Call call) {
        if (observers_.empty())
            return;
        const std::set<Observer*> observers = observers_;
        for (Observer* o : observers)
            if (observers_.count(o) != 0)
                call(o);
    }

    std::set<Observer*> observers_;
    mutable CppLock lock_;
    std::vector<T> elements_;
    bool ownsElements_ = false;
};
