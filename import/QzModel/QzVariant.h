#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QzModel;

// One member of a model, one item of a collection, one argument of a model
// event: a float, a text, a bool, a signed or an unsigned integer, or a child
// model that the value owns. A value is made once by one of the make…
// functions and never changed afterwards; changing a member means storing a
// new value, so old and new values handed to listeners keep what they held.
//
// Only the field of the value's own type is meaningful. Every other field
// holds its zero (0, false, empty text, no model), which is also what a
// reader of another type answers.
struct QzVariant {
    enum Type : int32_t { Float = 0, String = 1, Bool = 2, Int = 3, UInt = 4, Model = 5 };

    float floatValue = 0.0f;
    std::string stringValue;
    bool boolValue = false;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    QzModel* modelValue = nullptr;  // owned: deleted with the value
    Type type;

    explicit QzVariant(Type type) noexcept : type(type) {}
    ~QzVariant();
    QzVariant(const QzVariant&) = delete;
    QzVariant& operator=(const QzVariant&) = delete;

    // The text form: a Float as a default-formatted stream writes the widened
    // double (six significant digits, shortest form: "0.5", "1e+06"), a Bool
    // as "1" or "0", integers in decimal, a Model as the child's class name.
    // The decimal point is '.' whatever the process locale.
    std::string toString() const;
};

// The null value (an empty pointer) means "no value under this key". Counts
// are atomic, so a value may be read on any thread that holds a pointer to it.
using QzVariantPtr = std::shared_ptr<const QzVariant>;

// Models, defaults and event arguments: key to value, in byte-wise key order.
using QzValueMap = std::map<std::string, QzVariantPtr>;

QzVariantPtr makeFloatVariant(float value);
QzVariantPtr makeStringVariant(std::string value);
// A null pointer gives the empty text.
QzVariantPtr makeCStringVariant(const char* value);
QzVariantPtr makeBoolVariant(bool value);
QzVariantPtr makeIntVariant(int32_t value);
QzVariantPtr makeUIntVariant(uint32_t value);
// The value takes ownership of the model and deletes it, through its virtual
// destructor, when the last holder lets go. Wrap a model once: two values
// over one model would delete it twice.
QzVariantPtr makeModelVariant(QzModel* model);
QzVariantPtr makeModelVariant(std::unique_ptr<QzModel> model);

// Readers of one field, without converting between types. A null value and a
// value of another type read as the reader's zero (0, "", false, no model).
float variantToFloat(const QzVariantPtr& value) noexcept;
std::string variantToString(const QzVariantPtr& value);
bool variantToBool(const QzVariantPtr& value) noexcept;
int32_t variantToInt(const QzVariantPtr& value) noexcept;
uint32_t variantToUInt(const QzVariantPtr& value) noexcept;
// The caller does not own the model; it lives as long as the value.
QzModel* variantToModel(const QzVariantPtr& value) noexcept;
const QzVariant* variantPtrGet(const QzVariantPtr& value) noexcept;

QzValueMap variantMapInit();
// The copy shares the values.
QzValueMap variantMapCopy(const QzValueMap& map);
// The slot of a key, inserted empty when absent.
QzVariantPtr& variantMapAt(QzValueMap& map, const std::string& key);
// The value of a key, or null when absent; inserts nothing.
QzVariantPtr variantMapGet(const QzValueMap& map, const std::string& key);
std::vector<std::string> variantMapKeys(const QzValueMap& map);
void variantPtrAssign(QzVariantPtr& target, const QzVariantPtr& source);
void releaseVariantPtr(QzVariantPtr& value) noexcept;
