#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "import/QzModel/QzModel.h"

namespace zorv::test {

// A model whose members are the defaults its maker hands it. It writes every
// member it holds, as the model classes write their key lists.
class TestModel : public QzModel {
public:
    using Defaults = std::function<QzValueMap()>;

    explicit TestModel(Defaults makeDefaults = {}, int* deletions = nullptr)
        : makeDefaults(std::move(makeDefaults)), deletions(deletions) {}
    ~TestModel() override {
        if (deletions != nullptr)
            ++*deletions;
    }

    QzValueMap defaults() const override { return makeDefaults ? makeDefaults() : QzValueMap{}; }
    std::string className() const override { return "TestModel"; }
    Json::Value toJson() override { return toJsonKeys(variantMapKeys(values)); }

    bool hasListenerList(const std::string& event) const { return listeners.count(event) != 0; }

private:
    Defaults makeDefaults;
    int* deletions;
};

// One event as a listener saw it.
struct SeenEvent {
    std::string name;
    const void* id;
    QzValueMap args;
};

// Records every event it is subscribed to, in order.
class Recorder {
public:
    QzCallback callback() {
        return [this](std::string name, const void* id, const QzValueMap& args) {
            seen.push_back(SeenEvent{std::move(name), id, args});
        };
    }
    std::vector<SeenEvent> seen;
};

inline Json::Value parseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream stream(text);
    if (!Json::parseFromStream(builder, stream, &value, &errors))
        throw std::runtime_error("bad JSON in a test: " + text + ": " + errors);
    return value;
}

}  // namespace zorv::test
