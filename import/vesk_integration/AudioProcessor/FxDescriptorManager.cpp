#include "import/vesk_integration/AudioProcessor/FxDescriptorManager.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>

#include "dsp/framework/WideText.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace {

// The member's "Category" as text; anything that is not a text (a member
// that is not an object, a number, a missing field) reads as empty.
std::string categoryText(const Json::Value& member) {
    if (!member.isObject())
        return {};
    const Json::Value* category = member.find("Category", "Category" + std::strlen("Category"));
    return category && category->isString() ? category->asString() : std::string();
}

}  // namespace

FxDescriptorManager::FxDescriptorManager()
    : ownedCategories_(std::make_unique<CategoryMap>()),
      ownedDescriptors_(std::make_unique<DescriptorMap>()),
      categories_(ownedCategories_.get()),
      descriptors_(ownedDescriptors_.get()) {}

FxDescriptorManager::FxDescriptorManager(CategoryMap* categories, DescriptorMap* descriptors)
    : categories_(categories), descriptors_(descriptors) {}

FxDescriptorManager::~FxDescriptorManager() = default;

IFxDescriptor* FxDescriptorManager::getDescriptor(const std::string& id) const {
    const auto it = descriptors_->find(id);
    return it != descriptors_->end() ? it->second : nullptr;
}

void FxDescriptorManager::registerFxDescriptor(IFxDescriptor* descriptor) {
    if (descriptor)
        (*descriptors_)[DSPLib::wideToUtf8(descriptor->getId())] = descriptor;
}

void FxDescriptorManager::unregisterFxDescriptor(IFxDescriptor* descriptor) {
    if (!descriptor)
        return;
    // A descriptor can sit in several categories, and several times in one
    // (once per "!" key): every entry goes, so no category keeps a pointer
    // to a descriptor that may be destroyed next.
    for (auto& [name, category] : *categories_)
        while (category->removeDescriptor(descriptor)) {
        }
    descriptors_->erase(DSPLib::wideToUtf8(descriptor->getId()));
}

FxCategory* FxDescriptorManager::findCategoryByName(const std::string& name) const {
    const auto it = categories_->find(name);
    return it != categories_->end() ? it->second.get() : nullptr;
}

FxCategory* FxDescriptorManager::findCategoryOf(const IFxDescriptor* descriptor) const {
    if (!descriptor)
        return nullptr;
    for (const auto& child : children_)
        if (FxCategory* category = child->findCategoryOf(descriptor))
            return category;
    if (!gearConfig_ || !gearConfig_->isObject())
        return nullptr;
    const std::string key = DSPLib::wideToUtf8(descriptor->getId());
    const Json::Value* member = gearConfig_->find(key.data(), key.data() + key.size());
    return member ? findCategoryByName(categoryText(*member)) : nullptr;
}

bool FxDescriptorManager::loadFxDescriptors(const std::string& text) {
    children_.push_back(std::unique_ptr<FxDescriptorManager>(new FxDescriptorManager(categories_, descriptors_)));
    FxDescriptorManager& child = *children_.back();
    try {
        return child.parseGearConfig(text);
    } catch (int) {
        // One bad member of a shipped or hand-edited file must not end the
        // program at start-up: what came before it stays assigned.
        qzLog(__FILE__, __LINE__, "Gear configuration load aborted: an effect has an empty \"Category\"");
        return false;
    }
}

FxCategory* FxDescriptorManager::categoryForName(const std::string& name) {
    std::unique_ptr<FxCategory>& slot = (*categories_)[name];
    if (!slot) {
        slot = std::make_unique<FxCategory>(DSPLib::utf8ToWide(name));
        if (name == "Amp")
            slot->setKind(FxCategory::kAmpKind);
    }
    return slot.get();
}

bool FxDescriptorManager::parseGearConfig(const std::string& text) {
    gearConfig_ = std::make_unique<Json::Value>();
    // The text counts up to its terminating zero byte.
    const char* begin = text.c_str();
    const char* end = begin + std::strlen(begin);
    Json::CharReaderBuilder builder;  // comments allowed and collected
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(begin, end, &root, &errors))
            return false;
    } catch (const Json::Exception&) {
        return false;  // nested beyond the reader's depth limit
    }
    if (!root.isObject())
        return false;
    *gearConfig_ = root;

    // Members in the JSON library's order: sorted by their bytes.
    for (const std::string& key : root.getMemberNames()) {
        const std::string id = key.substr(0, key.find('!'));
        if (id.empty())
            continue;
        IFxDescriptor* descriptor = getDescriptor(id);
        if (!descriptor)
            continue;
        const std::string name = categoryText(root[key]);
        if (name.empty()) {
            qzLog(__FILE__, __LINE__, "Gear configuration: \"%s\" has no category", key.c_str());
            throw 0;
        }
        categoryForName(name)->addDescriptor(descriptor);
    }
    return true;
}
