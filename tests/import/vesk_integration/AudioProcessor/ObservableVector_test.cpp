/*
 * Runs operations on an ObservableVector of raw pointers and compares what happened with an
 * expected text log. Observers and element destructors append to the same log, so it fixes the
 * order of notifications and deletions relative to each other. Both also probe the vector's lock
 * from a second thread and mark an entry " UNLOCKED" when that thread could take it, which makes
 * the log comparison fail. The later tests cover the cases a log of single operations can't show:
 * taking no lock, changing the observers during a notification, and destruction.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "import/vesk_integration/AudioProcessor/ObservableVector.h"

namespace {

// True when some other thread holds the lock right now (a fresh thread
// cannot take it).
bool heldByUs(CppLock& lock) {
    // The lock is recursive, so a tryEnter on the calling thread would succeed even while that
    // thread holds it. The join orders the probe's write before the read below, so a plain bool is
    // enough.
    bool taken = false;
    std::thread probe([&] {
        taken = lock.tryEnter();
        if (taken)
            lock.exit();
    });
    probe.join();
    return !taken;
}

// Globals because a destructor takes no arguments. Null turns element logging off, which keeps
// setup and cleanup deletions out of the log.
std::vector<std::string>* gLog = nullptr;
// Null skips the lock check, so a destructor then logs its id without a mark.
CppLock* gLock = nullptr;

// An element that logs its destruction and whether the vector's lock was held.
struct Element {
    explicit Element(int id) : id(id) {}
    ~Element() {
        if (gLog)
            gLog->push_back("~" + std::to_string(id) + (gLock && !heldByUs(*gLock) ? " UNLOCKED" : ""));
    }
    int id;
};

using Vector = ObservableVector<Element*>;

std::string name(const Element* e) { return e ? std::to_string(e->id) : "null"; }

// Reads the element it is told about, so a notification about a deleted
// element shows under the address sanitizer.
class LoggingObserver : public IVectorObserver<Element*> {
public:
    LoggingObserver(std::vector<std::string>& log, Vector& v) : log_(log), vector_(v) {}
    void willInsert(int i, Element* e) override { note("willInsert " + std::to_string(i) + " " + name(e)); }
    void didSet(int i, Element* e) override { note("didSet " + std::to_string(i) + " " + name(e)); }
    void didInsert(int i, Element* e) override { note("didInsert " + std::to_string(i) + " " + name(e)); }
    void didRemove(int i, Element* e) override { note("didRemove " + std::to_string(i) + " " + name(e)); }
    void didSwap(int a, int b) override { note("didSwap " + std::to_string(a) + " " + std::to_string(b)); }

private:
    // Observers are called on the thread that runs the operation, so the probe fails to get the
    // lock exactly when the vector holds it during the call.
    void note(std::string s) {
        if (!heldByUs(vector_.getLock()))
            s += " UNLOCKED";
        log_.push_back(std::move(s));
    }
    std::vector<std::string>& log_;
    Vector& vector_;
};

// Null slots read as 0, which no element uses because the tests number theirs from 1.
std::vector<int> ids(const Vector& v) {
    std::vector<int> out;
    for (int i = 0; i < v.size(); ++i)
        out.push_back(v.at(i) ? v.at(i)->id : 0);
    return out;
}

// One operation on a vector holding elements 1, 2, 3. `fresh` is element 4, not yet in the vector,
// and `acted` is the result the operation must return.
struct VectorCase {
    const char* name;
    std::function<bool(Vector&, Element* fresh)> op;
    bool acted;
    std::vector<std::string> log;  // "~" entries only for an owning vector
    std::vector<int> after;        // 0 for a null slot
};

TEST(ObservableVector, OperationsNotifyAndDeleteUnderTheLock) {
    // In the null-element case the first set logs "didSet 1 null" and then "~2"; the second
    // replaces a null, so "didSet 1 4" has no deletion after it. Rejected calls expect an empty
    // log and an unchanged vector.
    const std::vector<VectorCase> cases = {
        {"insert inside", [](Vector& v, Element* e) { return v.insert(1, e); }, true,
         {"willInsert 1 4", "didInsert 1 4"}, {1, 4, 2, 3}},
        {"insert at size appends", [](Vector& v, Element* e) { return v.insert(3, e); }, true,
         {"willInsert 3 4", "didInsert 3 4"}, {1, 2, 3, 4}},
        {"set deletes the old after didSet", [](Vector& v, Element* e) { return v.set(1, e); }, true,
         {"didSet 1 4", "~2"}, {1, 4, 3}},
        {"set of the element already there keeps it", [](Vector& v, Element*) { return v.set(1, v.at(1)); }, true,
         {"didSet 1 2"}, {1, 2, 3}},
        {"a null old element is not deleted",
         [](Vector& v, Element* e) { return v.set(1, nullptr) && v.set(1, e); }, true,
         {"didSet 1 null", "~2", "didSet 1 4"}, {1, 4, 3}},
        {"remove tells while the element lives", [](Vector& v, Element*) { return v.remove(0); }, true,
         {"didRemove 0 1", "~1"}, {2, 3}},
        {"swap", [](Vector& v, Element*) { return v.swap(0, 2); }, true, {"didSwap 0 2"}, {3, 2, 1}},
        {"swap of one index", [](Vector& v, Element*) { return v.swap(1, 1); }, false, {}, {1, 2, 3}},
        {"insert before 0", [](Vector& v, Element* e) { return v.insert(-1, e); }, false, {}, {1, 2, 3}},
        {"insert past the end", [](Vector& v, Element* e) { return v.insert(4, e); }, false, {}, {1, 2, 3}},
        {"set at size", [](Vector& v, Element* e) { return v.set(3, e); }, false, {}, {1, 2, 3}},
        {"set below 0", [](Vector& v, Element* e) { return v.set(-1, e); }, false, {}, {1, 2, 3}},
        {"remove at size", [](Vector& v, Element*) { return v.remove(3); }, false, {}, {1, 2, 3}},
        {"swap outside", [](Vector& v, Element*) { return v.swap(0, 3) || v.swap(-1, 0); }, false, {}, {1, 2, 3}},
    };
    // The same expectations serve both modes: ownership changes the deletions, not the
    // notifications or the resulting contents.
    for (const bool owning : {true, false}) {
        for (const VectorCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (owning ? " (owning)" : " (not owning)"));
            std::vector<std::string> log;
            std::vector<Element*> made = {new Element(1), new Element(2), new Element(3), new Element(4)};
            {
                Vector v;
                v.setOwnsElements(owning);
                for (int i = 0; i < 3; ++i)
                    v.insert(i, made[static_cast<size_t>(i)]);
                // Added after the three inserts, so their notifications stay out of the log.
                LoggingObserver observer(log, v);
                v.addObserver(&observer);
                // Logging is on just around the operation. Were it still on at the cleanup below,
                // those deletes would be logged as well.
                gLog = &log;
                gLock = &v.getLock();
                EXPECT_EQ(c.op(v, made[3]), c.acted);
                gLog = nullptr;
                gLock = nullptr;
                std::vector<std::string> expected;
                for (const std::string& s : c.log)
                    if (owning || s[0] != '~')
                        expected.push_back(s);
                EXPECT_EQ(log, expected);
                EXPECT_EQ(ids(v), c.after);
                EXPECT_EQ(v.at(-1), nullptr);
                EXPECT_EQ(v.at(v.size()), nullptr);
                v.removeObserver(&observer);
                // What the vector still holds, or what it did not delete.
                std::vector<Element*> left;
                // Element i has id i + 1, so a "~2" in the log means made[1] is already gone.
                // Deleting it again would be a double free.
                for (size_t i = 0; i < made.size(); ++i) {
                    bool deleted = false;
                    for (const std::string& s : log)
                        deleted = deleted || s == "~" + std::to_string(i + 1);
                    if (!deleted)
                        left.push_back(made[i]);
                }
                made = left;
            }
            // Runs after the vector's scope has ended, so the vector never holds pointers to
            // elements freed here. Its own destruction deletes none of them.
            for (Element* e : made)
                delete e;
        }
    }
}

// The equal-index check has to come before locking. Another thread holds the lock throughout, so a
// swap that locked first would hang the test instead of returning false.
TEST(ObservableVector, SwapOfOneIndexTakesNoLock) {
    Vector v;
    Element a(1);
    v.insert(0, &a);
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        ScopeLock hold(v.getLock());
        held = true;
        while (!done)
            std::this_thread::yield();
    });
    // Without this wait the swap could run before the holder has the lock, and would pass whatever
    // it did.
    while (!held)
        std::this_thread::yield();
    EXPECT_FALSE(v.swap(0, 0));  // would block for ever if it took the lock
    done = true;
    holder.join();
}

// Observes and reacts: calls back into the vector, or changes the observer set.
class ReactingObserver : public IVectorObserver<Element*> {
public:
    std::function<void()> onInsert;
    std::function<void()> onDestroyed;
    std::vector<std::string>* log = nullptr;
    std::string tag;
    // Logs before reacting, so the log keeps the order of the calls even when the reaction changes
    // the observer set.
    void didInsert(int, Element*) override {
        if (log)
            log->push_back(tag);
        if (onInsert)
            onInsert();
    }
    void subjectDestroyed() override {
        if (log)
            log->push_back(tag + " destroyed");
        if (onDestroyed)
            onDestroyed();
    }
};

TEST(ObservableVector, ObserversHeldOnceInSetOrderAndMayReenter) {
    Vector v;
    Element a(1), b(2);
    std::vector<std::string> log;
    // Array elements have ascending addresses, which makes the notification order predictable.
    ReactingObserver observers[3];
    for (int i = 0; i < 3; ++i) {
        observers[i].log = &log;
        observers[i].tag = std::to_string(i);
    }
    // The set orders by address: observers[0] < [1] < [2].
    v.addObserver(&observers[2]);
    v.addObserver(&observers[0]);
    v.addObserver(&observers[0]);
    // The first one told reads and changes the vector on the same thread
    // (the lock is recursive) and drops observer 1, which is then not told.
    observers[0].onInsert = [&] {
        EXPECT_EQ(v.size(), 1);
        v.removeObserver(&observers[1]);
        // Sets from inside a notification. This observer doesn't override didSet, so the nested
        // call adds nothing to the log and doesn't recurse.
        if (v.at(0) == &a)
            v.set(0, &a);
    };
    v.addObserver(&observers[1]);
    v.insert(0, &a);
    EXPECT_EQ(log, (std::vector<std::string>{"0", "2"}));
    log.clear();
    // The reaction expects a size of 1, which the second insert would break. Observer 1 stays
    // absent, so the log is the same as before.
    observers[0].onInsert = nullptr;
    v.insert(1, &b);
    EXPECT_EQ(log, (std::vector<std::string>{"0", "2"}));
    // The observers are declared after the vector and so are destroyed first; left registered,
    // they would be told of its destruction when already gone.
    v.removeObserver(&observers[0]);
    v.removeObserver(&observers[2]);
}

TEST(ObservableVector, DestructionDeletesNothingAndTellsEveryObserver) {
    std::vector<std::string> log;
    ReactingObserver observers[3];
    Element* owned = new Element(7);
    {
        auto v = std::make_unique<Vector>();
        v->setOwnsElements(true);
        v->insert(0, owned);
        for (int i = 0; i < 3; ++i) {
            observers[i].log = &log;
            observers[i].tag = std::to_string(i);
            v->addObserver(&observers[i]);
        }
        // The first one unsubscribes itself inside the call.
        observers[0].onDestroyed = [&observers, raw = v.get()] { raw->removeObserver(&observers[0]); };
        // Logging is on without a lock to probe: a deletion by the vector would show up as "~7".
        gLog = &log;
        // reset empties the unique_ptr before it deletes the object, so the callback has to use
        // the raw pointer it captured.
        v.reset();
        gLog = nullptr;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"0 destroyed", "1 destroyed", "2 destroyed"}));
    EXPECT_EQ(owned->id, 7);
    delete owned;
}

}  // namespace
