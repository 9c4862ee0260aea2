#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/framework/FxFactory.h"
#include "dsp/framework/IFxCommon.h"

namespace DSPLib {

// Maps effect ids to factories, ordered by the ids' bytes.
//
// The process-wide registry (global()) checks every registration against the
// fixed id table: an id outside it, or a factory of another class than the
// table names, is refused. Test registries may be built without that check to
// hold test effects under ids of their own.
//
// Registration runs on the message thread; a registry is not changed while
// effects are being created from it.
class FxRegistry {
public:
    enum class Check { againstTable, none };

    explicit FxRegistry(Check check = Check::againstTable) : check_(check) {}
    FxRegistry(FxRegistry&&) = default;
    FxRegistry& operator=(FxRegistry&&) = default;

    // Adds the factory under id, or replaces the factory already there. Answers
    // false and changes nothing for a refused id (see above) or a null factory.
    bool tryRegister(const std::string& id, std::unique_ptr<IFxFactory> factory);

    // The form family code uses: one line per id. A refusal is a program error
    // and asserts, after naming the id on stderr.
    template <class T>
    void add(const std::string& id) {
        registerOrDie(id, std::make_unique<FxFactory<T>>());
    }

    // A new effect for id, owned by the caller; null for an id not registered.
    std::unique_ptr<IFxCommon> create(std::string_view id) const;
    // Bytes of one instance for id; 0 for an id not registered.
    int32_t sizeOf(std::string_view id) const;
    const IFxFactory* factory(std::string_view id) const;
    // The registered ids in ascending byte order.
    std::vector<std::string> ids() const;
    std::size_t count() const noexcept { return factories_.size(); }

    // The process-wide registry, filled once (thread-safely) on first use by
    // zorvFillFxRegistry.
    static FxRegistry& global();

private:
    void registerOrDie(const std::string& id, std::unique_ptr<IFxFactory> factory);

    Check check_;
    std::map<std::string, std::unique_ptr<IFxFactory>, std::less<>> factories_;
};

// The operations on the process-wide registry. Each fills it first if needed.
std::unique_ptr<IFxCommon> createFxById(std::string_view id);
int32_t getFxSizeById(std::string_view id);
std::vector<std::string> makeFxIdList();
void registerFxFactories();

// The framework's own registration: the pass-through effect under its four ids.
void registerFrameworkFactories(FxRegistry& registry);

}  // namespace DSPLib

// The fill hook of the process-wide registry. Exactly one library of a program
// defines it: zorv_effects (dsp/registry), which calls every family's
// register<Family>Factories, or the framework-only stub of the tests. Both make
// the linker pull it in, so no registration depends on static initialisers.
extern "C" void zorvFillFxRegistry(DSPLib::FxRegistry& registry);
