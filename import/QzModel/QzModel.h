#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/QzModel/QzVariant.h"

// A listener: event name (by value), the listener's id, the event's arguments.
using QzCallback = std::function<void(std::string, const void*, const QzValueMap&)>;

// The id is chosen by the subscriber and only ever compared, never followed.
struct QzListener {
    const void* id = nullptr;
    QzCallback callback;
};

// The base of every observable model: named members, each one shared
// immutable value, with per-class defaults, a synchronous event bus and
// reading and writing as JSON.
//
// Models live on the message thread and hold no lock; the audio thread never
// touches one. Every creator allocates a model, constructs it and then calls
// reset(), so the defaults are in place before anyone reads or subscribes
// (makeModel below does the three steps).
//
// Every change of a member raises "change:" + key with {"oldValue",
// "newValue"}, after the new value is stored. Listeners run synchronously,
// in subscription order, over a copy of the list taken when the event is
// raised: one that unsubscribes during a dispatch still runs in it, one that
// subscribes first runs in the next. An exception thrown by a listener leaves
// the dispatch, and the later listeners of that event are not called.
class QzModel {
public:
    QzModel() = default;
    QzModel(const QzModel&) = delete;
    QzModel& operator=(const QzModel&) = delete;

    // A fresh map with a new value for every member of the class.
    virtual QzValueMap defaults() const = 0;
    // Releases the members first (deleting children only this model held),
    // then the listeners, without telling them.
    virtual ~QzModel();
    virtual std::string className() const = 0;

    // Replaces every member by the defaults; raises nothing and keeps every
    // listener.
    virtual void reset();

    // Appends a listener; the same id may be registered many times and every
    // entry runs.
    virtual void on(const std::string& event, const void* id, QzCallback callback);
    virtual void onChange(const std::string& key, const void* id, QzCallback callback);
    // Subscribes, then raises "change:" + key with {"newValue"} only (the
    // stored value, or `fallback` when the key is absent) to every listener
    // of the key, the earlier ones too.
    virtual void onChangeNow(const std::string& key, const void* id, QzCallback callback, QzVariantPtr fallback);
    virtual void offChange(const std::string& key, const void* id);
    // Removes every entry of the id from the event's list. The list stays,
    // possibly empty; an event without a list stays without one.
    virtual void off(const std::string& event, const void* id);
    virtual void offAll(const void* id);
    virtual void trigger(const std::string& event, const QzValueMap& args);
    virtual void triggerChange(const std::string& key, const QzValueMap& args);

    // A key or a key path through child models ("child/key"); null when
    // absent. An absent key is added with a null value (see resolve).
    virtual QzVariantPtr get(const std::string& key);
    // set() for every entry, in key order.
    virtual void setAll(const QzValueMap& map);
    // Stores the value under the plain key and raises its change event,
    // always: set never compares old and new.
    virtual void set(const std::string& key, QzVariantPtr value);
    // The stored slot of a key or key path. A path through a null or
    // non-model member gives a shared empty slot, emptied each time it is
    // handed out, so a stray write through it never reaches a later read.
    virtual QzVariantPtr* getValuePtr(const std::string& key);

    // Reads the members present in a JSON object, in JsonCpp's (sorted)
    // member order. Anything but an object reads nothing.
    virtual void fromJson(const Json::Value& json);
    // For each key the model holds with a non-null value: converts the JSON
    // member (a missing one reads as JSON null) to the member's own type and
    // sets it; a value the type cannot take leaves the member alone and raises
    // nothing. A child model reads its member in place. Anything but an
    // object reads nothing.
    virtual void fromJsonKeys(const std::vector<std::string>& keys, const Json::Value& json);
    // The base writes an empty object; subclasses write toJsonKeys of theirs.
    virtual Json::Value toJson();
    // Where set ends: stores the value, then raises the change event.
    // Subclasses that drive processing from a member override it and call
    // the base.
    virtual void valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue);

    // Typed reads of a key or key path. A null member reads as the zero of
    // the type ("", 0, false), as does a member of another type.
    std::string getString(const std::string& key);
    float getFloat(const std::string& key);
    bool getBool(const std::string& key);
    int32_t getInt(const std::string& key);
    uint32_t getUInt(const std::string& key);

    // A JSON object of the non-null members named (keys or key paths), each
    // under its key text.
    Json::Value toJsonKeys(const std::vector<std::string>& keys);
    // Puts a value under a plain key without raising anything.
    void store(const std::string& key, QzVariantPtr value);
    // The slot of a key or key path. The key is split at '/' (empty parts
    // between separators remain, a trailing separator adds no part); one part
    // looks the whole key up as given, inserting it with a null value when
    // absent. More parts resolve the first here and the rest in its child.
    QzVariantPtr* resolve(const std::string& key);
    bool has(const std::string& key) const;
    // reset(), then adds the entries of the map whose keys are not present;
    // keys already present keep their defaults.
    void resetWith(const QzValueMap& map);
    static std::string changeEventName(const std::string& key);

protected:
    std::map<std::string, std::vector<QzListener>> listeners;
    QzValueMap values;
};

// new, construct, reset: the one way to make a model.
template <typename Model, typename... Args>
std::unique_ptr<Model> makeModel(Args&&... args) {
    auto model = std::make_unique<Model>(std::forward<Args>(args)...);
    model->reset();
    return model;
}

// The empty model pointer that model and signal-path code copy or compare
// with where they have no model to give.
extern const QzVariantPtr nullModelPtr;
