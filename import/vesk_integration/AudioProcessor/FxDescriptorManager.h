#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/FxCategory.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

namespace Json {
class Value;
}

// Keeps every registered descriptor by its UTF-8 id (case-sensitive) and
// assigns descriptors to categories from gear configuration texts.
//
// The root manager owns the descriptor map, the category map and the
// categories; each gear configuration is parsed into a child manager that
// shares the root's maps, so whatever a child assigns is visible through the
// root. Descriptors are not owned: callers register them, bind them with
// setProvider, and unregister them before they go. Message thread only.
class FxDescriptorManager : public IFxDescriptorProvider {
public:
    using DescriptorMap = std::map<std::string, IFxDescriptor*>;
    using CategoryMap = std::map<std::string, std::unique_ptr<FxCategory>>;

    FxDescriptorManager();
    ~FxDescriptorManager() override;
    FxDescriptorManager(const FxDescriptorManager&) = delete;
    FxDescriptorManager& operator=(const FxDescriptorManager&) = delete;

    IFxDescriptor* getDescriptor(const std::string& id) const override;

    // Stores under the UTF-8 id, replacing an earlier registration of it.
    void registerFxDescriptor(IFxDescriptor* descriptor);
    // Removes every entry with the descriptor's id from every category, then
    // the id from the descriptor map.
    void unregisterFxDescriptor(IFxDescriptor* descriptor);

    FxCategory* findCategoryByName(const std::string& name) const;
    // The child managers' answer first (in order, recursively), else the
    // category named by this manager's own configuration member with exactly
    // the descriptor's id as key; null when neither knows it.
    FxCategory* findCategoryOf(const IFxDescriptor* descriptor) const;

    // Parses a gear configuration into a new child manager, which is kept
    // whatever the result. False when the text does not parse, its root is
    // not an object, or a registered id has an empty category (logged; the
    // members before it stay assigned).
    bool loadFxDescriptors(const std::string& text);

    // Parses a gear configuration into this manager (see loadFxDescriptors).
    // An empty or missing "Category" for a registered id throws the int 0.
    bool parseGearConfig(const std::string& text);

    const CategoryMap& categories() const { return *categories_; }
    const std::vector<std::unique_ptr<FxDescriptorManager>>& children() const { return children_; }

private:
    // A child on a root's maps.
    FxDescriptorManager(CategoryMap* categories, DescriptorMap* descriptors);

    FxCategory* categoryForName(const std::string& name);

    std::unique_ptr<CategoryMap> ownedCategories_;
    std::unique_ptr<DescriptorMap> ownedDescriptors_;
    CategoryMap* categories_;
    DescriptorMap* descriptors_;
    std::unique_ptr<Json::Value> gearConfig_;
    std::vector<std::unique_ptr<FxDescriptorManager>> children_;
};
