#pragma once

#include <string>

#include "import/vesk_integration/AudioProcessor/FxCategory.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

// The descriptor of one of the dual path's two nodes, the splitter or the
// mixer: there is one of each per process, each in a category of its own
// that bears its id as its name. The nodes are made by the node classes
// themselves, not over a registered effect of the id.
class DualPathDescriptor : public IFxDescriptor {
public:
    std::wstring getId() const override { return id_; }
    IFxCategory* getCategory() override { return &category_; }
    // The category is the descriptor's own; a provider changes nothing.
    void setProvider(IFxDescriptorProvider* provider) override { provider_ = provider; }
    std::wstring getTypeName() const override { return id_; }

    IFxDescriptorProvider* getProvider() const { return provider_; }

protected:
    explicit DualPathDescriptor(std::wstring id) : id_(id), category_(std::move(id)) { category_.addDescriptor(this); }

private:
    std::wstring id_;
    FxCategory category_;
    IFxDescriptorProvider* provider_ = nullptr;
};
