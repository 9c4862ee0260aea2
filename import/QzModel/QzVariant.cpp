/*
 * Builds, reads and destroys the values that models hold. Each maker allocates a mutable value,
 * fills the one field of its type and returns it as a pointer to const, so writing ends when the
 * maker returns. The variantTo readers return their field without looking at the type and rely on
 * the other fields still holding their zeros. Copying a pointer or a map shares the values behind
 * it.
 */
#include "import/QzModel/QzVariant.h"

#include <locale>
#include <sstream>
#include <utility>

#include "import/QzModel/QzModel.h"

// Deleting null does nothing, so values of other types need no check. QzModel must be a complete
// type here for its virtual destructor to run, hence the include of QzModel.h.
QzVariant::~QzVariant() { delete modelValue; }

std::string QzVariant::toString() const {
    switch (type) {
        case Float: {
            std::ostringstream text;
            // Without this the stream takes the global C++ locale, which may write 0.5 as "0,5".
            text.imbue(std::locale::classic());
            // Six digits hide the widening: 0.1f becomes 0.100000001... as a double and still
            // prints "0.1".
            text << static_cast<double>(floatValue);
            return text.str();
        }
        case String: return stringValue;
        case Bool: return boolValue ? "1" : "0";
        case Int: return std::to_string(intValue);
        case UInt: return std::to_string(uintValue);
        case Model: return modelValue != nullptr ? modelValue->className() : std::string();
    }
    return {};
}

namespace {
std::shared_ptr<QzVariant> makeVariant(QzVariant::Type type) { return std::make_shared<QzVariant>(type); }
}  // namespace

QzVariantPtr makeFloatVariant(float value) {
    auto made = makeVariant(QzVariant::Float);
    made->floatValue = value;
    return made;
}

QzVariantPtr makeStringVariant(std::string value) {
    auto made = makeVariant(QzVariant::String);
    made->stringValue = std::move(value);
    return made;
}

QzVariantPtr makeCStringVariant(const char* value) {
    return makeStringVariant(value != nullptr ? std::string(value) : std::string());
}

QzVariantPtr makeBoolVariant(bool value) {
    auto made = makeVariant(QzVariant::Bool);
    made->boolValue = value;
    return made;
}

QzVariantPtr makeIntVariant(int32_t value) {
    auto made = makeVariant(QzVariant::Int);
    made->intValue = value;
    return made;
}

QzVariantPtr makeUIntVariant(uint32_t value) {
    auto made = makeVariant(QzVariant::UInt);
    made->uintValue = value;
    return made;
}

// The unique_ptr owns the model before the value is allocated, so a failed allocation deletes the
// model instead of leaking it.
QzVariantPtr makeModelVariant(QzModel* model) { return makeModelVariant(std::unique_ptr<QzModel>(model)); }

QzVariantPtr makeModelVariant(std::unique_ptr<QzModel> model) {
    auto made = makeVariant(QzVariant::Model);
    // Released only once the value exists to take over.
    made->modelValue = model.release();
    return made;
}

// No conversion: an Int value of 3 reads as 0.0 here, because its floatValue was never written.
float variantToFloat(const QzVariantPtr& value) noexcept { return value ? value->floatValue : 0.0f; }
std::string variantToString(const QzVariantPtr& value) { return value ? value->stringValue : std::string(); }
bool variantToBool(const QzVariantPtr& value) noexcept { return value ? value->boolValue : false; }
int32_t variantToInt(const QzVariantPtr& value) noexcept { return value ? value->intValue : 0; }
uint32_t variantToUInt(const QzVariantPtr& value) noexcept { return value ? value->uintValue : 0u; }
QzModel* variantToModel(const QzVariantPtr& value) noexcept { return value ? value->modelValue : nullptr; }
const QzVariant* variantPtrGet(const QzVariantPtr& value) noexcept { return value.get(); }

QzValueMap variantMapInit() { return {}; }
QzValueMap variantMapCopy(const QzValueMap& map) { return map; }
QzVariantPtr& variantMapAt(QzValueMap& map, const std::string& key) { return map[key]; }

// A key stored with a null value gives the same answer as an absent key.
QzVariantPtr variantMapGet(const QzValueMap& map, const std::string& key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : QzVariantPtr();
}

std::vector<std::string> variantMapKeys(const QzValueMap& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

void variantPtrAssign(QzVariantPtr& target, const QzVariantPtr& source) { target = source; }
void releaseVariantPtr(QzVariantPtr& value) noexcept { value.reset(); }
