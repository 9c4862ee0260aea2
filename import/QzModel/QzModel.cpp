/*
 * Holds a model's named members and its event listeners. A write goes through set, which fetches
 * the old value, to the virtual valueChanged, which stores the new one and triggers the change
 * event; setAll and the plain members of a JSON read end in set too. reset, resetWith and writes
 * through getValuePtr alter the members without an event. Reads go through resolve, which follows
 * '/' into child models.
 */
#include "import/QzModel/QzModel.h"

#include <algorithm>

#include "import/QzModel/QzJson.h"
#include "import/QzModel/TextParts.h"

// Constant-initialised, so it is usable even from constructors of other globals that run before
// main.
constinit const QzVariantPtr nullModelPtr{};

namespace {
// The slot a path through a null or non-model member resolves to. It is
// emptied every time it is handed out, so nothing written through one
// answer shows in the next.
QzVariantPtr* emptySlot() {
    // One slot per thread, so threads do not share it. A second path that fails on the same thread
    // returns the same address, so the pointer should not be kept.
    thread_local QzVariantPtr slot;
    slot.reset();
    return &slot;
}
}  // namespace

QzModel::~QzModel() {
    values.clear();
    listeners.clear();
}

void QzModel::reset() {
    // defaults is virtual, so a reset called from a base constructor would not see the subclass's
    // members. Listeners stay and no change event is raised.
    QzValueMap fresh = defaults();
    // The old members (and the children only they held) die after the swap,
    // while this model already holds a whole set.
    values.swap(fresh);
}

void QzModel::on(const std::string& event, const void* id, QzCallback callback) {
    // No duplicate check: the same id added twice is called twice, and one off removes both.
    listeners[event].push_back(QzListener{id, std::move(callback)});
}

void QzModel::onChange(const std::string& key, const void* id, QzCallback callback) {
    on(changeEventName(key), id, std::move(callback));
}

void QzModel::onChangeNow(const std::string& key, const void* id, QzCallback callback, QzVariantPtr fallback) {
    const auto found = values.find(key);
    QzValueMap args;
    // The fallback serves only a missing key; a member that is present but null is reported as
    // null.
    args["newValue"] = found != values.end() ? found->second : std::move(fallback);
    onChange(key, id, std::move(callback));
    // Reaches every listener of this key, not only the new one, and the arguments carry no
    // "oldValue".
    trigger(changeEventName(key), args);
}

void QzModel::offChange(const std::string& key, const void* id) { off(changeEventName(key), id); }

void QzModel::off(const std::string& event, const void* id) {
    const auto found = listeners.find(event);
    if (found == listeners.end())
        return;
    auto& list = found->second;
    list.erase(std::remove_if(list.begin(), list.end(), [id](const QzListener& l) { return l.id == id; }),
               list.end());
}

void QzModel::offAll(const void* id) {
    std::vector<std::string> events;
    events.reserve(listeners.size());
    for (const auto& entry : listeners)
        events.push_back(entry.first);
    for (const auto& event : events)
        off(event, id);
}

void QzModel::trigger(const std::string& event, const QzValueMap& args) {
    const auto found = listeners.find(event);
    if (found == listeners.end())
        return;
    // Over a copy: listeners may subscribe and unsubscribe while they run.
    const std::string name = event;
    // A listener removed during the round is still called in it, and one added waits for the next.
    // From here the loop reads only locals and the arguments, not the model's members.
    const std::vector<QzListener> list = found->second;
    for (const QzListener& listener : list) {
        const QzCallback callback = listener.callback;
        if (callback)
            callback(name, listener.id, args);
    }
}

void QzModel::triggerChange(const std::string& key, const QzValueMap& args) { trigger(changeEventName(key), args); }

QzVariantPtr QzModel::get(const std::string& key) { return *resolve(key); }

void QzModel::setAll(const QzValueMap& map) {
    // A copy, in case a listener changes the map it came from.
    const QzValueMap entries = map;
    for (const auto& [key, value] : entries)
        set(key, value);
}

void QzModel::set(const std::string& key, QzVariantPtr value) {
    const auto found = values.find(key);
    // A missing member gives a null old value. Nothing compares old with new, so setting an equal
    // value raises the event again. The key is used whole; only resolve splits it at '/'.
    QzVariantPtr old = found != values.end() ? found->second : QzVariantPtr();
    valueChanged(key, std::move(old), std::move(value));
}

QzVariantPtr* QzModel::getValuePtr(const std::string& key) { return resolve(key); }

void QzModel::fromJson(const Json::Value& json) {
    if (!json.isObject())
        return;
    fromJsonKeys(zorv::json::memberNames(json), json);
}

void QzModel::fromJsonKeys(const std::vector<std::string>& keys, const Json::Value& json) {
    if (!json.isObject())
        return;
    for (const std::string& key : keys) {
        const auto found = values.find(key);
        // The member's present type decides how the JSON is read, so unknown keys and null members
        // are passed over.
        if (found == values.end() || !found->second)
            continue;
        // Held here, so the child outlives its own reading even if a listener
        // replaces the member meanwhile.
        const QzVariantPtr current = found->second;
        // A listed key that is absent from the JSON reads as null: number members become 0 and a
        // Bool false, while a String keeps its text.
        const Json::Value& member = zorv::json::member(json, key);
        if (current->type == QzVariant::Model) {
            // The child raises its own change events; this model raises none for the member.
            if (current->modelValue != nullptr)
                current->modelValue->fromJson(member);
            continue;
        }
        if (QzVariantPtr next = variantFromJson(current->type, member))
            set(key, std::move(next));
    }
}

Json::Value QzModel::toJson() { return Json::Value(Json::objectValue); }

void QzModel::valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue) {
    // Stored before the event, so a listener that calls get sees the new value.
    store(key, newValue);
    QzValueMap args;
    args["oldValue"] = std::move(oldValue);
    args["newValue"] = std::move(newValue);
    trigger(changeEventName(key), args);
}

std::string QzModel::getString(const std::string& key) { return variantToString(get(key)); }
float QzModel::getFloat(const std::string& key) { return variantToFloat(get(key)); }
bool QzModel::getBool(const std::string& key) { return variantToBool(get(key)); }
int32_t QzModel::getInt(const std::string& key) { return variantToInt(get(key)); }
uint32_t QzModel::getUInt(const std::string& key) { return variantToUInt(get(key)); }

Json::Value QzModel::toJsonKeys(const std::vector<std::string>& keys) {
    Json::Value out(Json::objectValue);
    for (const std::string& key : keys) {
        Json::Value member;
        // Goes through the virtual get, so a subclass's override decides what is written. Values
        // without a JSON form leave no key.
        if (variantToJson(get(key), member))
            out[key] = std::move(member);
    }
    return out;
}

void QzModel::store(const std::string& key, QzVariantPtr value) { values[key] = std::move(value); }

QzVariantPtr* QzModel::resolve(const std::string& key) {
    const std::vector<std::string> parts = zorv::models::splitAsLines(key, '/');
    // The key "a/b/c" takes member a here and passes "b/c" to that child. Looking up an unknown
    // name inserts a null member, after which has answers true for it.
    if (parts.size() <= 1)
        return &values[key];
    const QzVariantPtr& first = values[parts.front()];
    QzModel* child = variantToModel(first);
    if (child == nullptr)
        return emptySlot();
    std::string rest = parts[1];
    for (size_t i = 2; i < parts.size(); ++i)
        rest += "/" + parts[i];
    // Calls the child's resolve and not its get, so a path yields the stored member even where the
    // child overrides get.
    return child->resolve(rest);
}

bool QzModel::has(const std::string& key) const { return values.count(key) != 0; }

void QzModel::resetWith(const QzValueMap& map) {
    reset();
    // emplace does not overwrite: where the defaults already hold a key, the default stays and the
    // map's value is ignored.
    for (const auto& [key, value] : map)
        values.emplace(key, value);
}

std::string QzModel::changeEventName(const std::string& key) { return "change:" + key; }
