/*
 * Finds effect factories by id and makes effects through them. Registration may check the
 * factory's class name against the fixed id table first; lookups answer an unknown id with null or
 * 0. The free functions at the end all work on the one process-wide registry.
 */
#include "dsp/framework/FxRegistry.h"

#include <cassert>
#include <cstdio>

#include "dsp/framework/FxIdTable.h"

namespace DSPLib {

bool FxRegistry::tryRegister(const std::string& id, std::unique_ptr<IFxFactory> factory) {
    if (!factory)
        return false;
    if (check_ == Check::againstTable) {
        const FxIdRow* row = findFxIdRow(id);
        if (!row || row->className != factory->className())
            return false;
    }
    factories_.insert_or_assign(id, std::move(factory));
    return true;
}

void FxRegistry::registerOrDie(const std::string& id, std::unique_ptr<IFxFactory> factory) {
    // Copied before the move: tryRegister takes the factory by value, and the name it returns is a
    // view into the factory itself.
    const std::string className(factory ? factory->className() : std::string_view("(none)"));
    if (tryRegister(id, std::move(factory)))
        return;
    const FxIdRow* row = findFxIdRow(id);
    if (!row)
        std::fprintf(stderr, "effect registry: \"%s\" is not in the effect id table\n", id.c_str());
    else
        std::fprintf(stderr, "effect registry: \"%s\" belongs to class %.*s, not %s\n", id.c_str(),
                     static_cast<int>(row->className.size()), row->className.data(), className.c_str());
    // The negated literal is false, so the assert fires whenever it is reached and shows the text.
    // With NDEBUG defined, a refusal leaves only the stderr line.
    assert(!"effect registration refused");
}

// Null has two causes: the id is not registered, or the factory itself ran out of memory.
std::unique_ptr<IFxCommon> FxRegistry::create(std::string_view id) const {
    const IFxFactory* f = factory(id);
    return f ? f->create() : nullptr;
}

int32_t FxRegistry::sizeOf(std::string_view id) const {
    const IFxFactory* f = factory(id);
    return f ? f->size() : 0;
}

// The map keeps ownership, so the pointer ends when the id's factory is replaced.
const IFxFactory* FxRegistry::factory(std::string_view id) const {
    const auto it = factories_.find(id);
    return it == factories_.end() ? nullptr : it->second.get();
}

std::vector<std::string> FxRegistry::ids() const {
    std::vector<std::string> list;
    list.reserve(factories_.size());
    for (const auto& entry : factories_)
        list.push_back(entry.first);
    return list;
}

FxRegistry& FxRegistry::global() {
    // A function-local static: the first caller fills it, any concurrent first
    // caller (plug-in hosts create instances from several threads) waits.
    static FxRegistry registry = [] {
        // Registration code must use the reference it is given; calling global() from the hook
        // would re-enter this static's initialisation, which is undefined.
        FxRegistry filled;
        zorvFillFxRegistry(filled);
        return filled;
    }();
    return registry;
}

std::unique_ptr<IFxCommon> createFxById(std::string_view id) { return FxRegistry::global().create(id); }

int32_t getFxSizeById(std::string_view id) { return FxRegistry::global().sizeOf(id); }

std::vector<std::string> makeFxIdList() { return FxRegistry::global().ids(); }

void registerFxFactories() { (void)FxRegistry::global(); }

}  // namespace DSPLib
