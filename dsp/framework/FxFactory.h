#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "dsp/framework/IFxCommon.h"

namespace DSPLib {

// The class name of a type without its namespaces ("fxDummy" for ::fxDummy,
// "Foo" for a::b::Foo). The registry compares it with its table.
std::string unqualifiedTypeName(const std::type_info& type);

// Makes effects of one class. The registry holds one factory per id.
class IFxFactory {
public:
    // A new effect, owned by the caller; null when memory runs out.
    virtual std::unique_ptr<IFxCommon> create() const = 0;
    virtual ~IFxFactory() = default;
    // Bytes of one instance of the class.
    virtual int32_t size() const = 0;
    // The unqualified name of the class it makes.
    virtual std::string_view className() const = 0;
};

template <class T>
class FxFactory final : public IFxFactory {
    static_assert(std::is_base_of_v<IFxCommon, T>, "a factory makes effects");
    static_assert(std::is_default_constructible_v<T>, "effects are made without arguments");

public:
    FxFactory() : name_(unqualifiedTypeName(typeid(T))) {}

    std::unique_ptr<IFxCommon> create() const override {
        try {
            return std::make_unique<T>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    int32_t size() const override { return static_cast<int32_t>(sizeof(T)); }
    std::string_view className() const override { return name_; }

private:
    std::string name_;
};

}  // namespace DSPLib
