#pragma once

#include <memory>
#include <string>

class CFx;
class IFxCategory;
class IFxDescriptorProvider;

// Names one kind of effect node and makes new nodes of that kind.
class IFxDescriptor {
public:
    // The effect id, as the registry and the gear configuration spell it.
    virtual std::wstring getId() const = 0;
    // A new node of this kind, owned by the caller.
    virtual std::unique_ptr<CFx> createFx() = 0;
    virtual ~IFxDescriptor() = default;
    // The category that holds this descriptor, or null.
    virtual IFxCategory* getCategory() = 0;
    virtual void setProvider(IFxDescriptorProvider* provider) = 0;
    // Names the node kind.
    virtual std::wstring getTypeName() const = 0;
};

// Looks registered descriptors up by their UTF-8 id.
class IFxDescriptorProvider {
public:
    virtual ~IFxDescriptorProvider() = default;
    // The descriptor registered under the id, or null.
    virtual IFxDescriptor* getDescriptor(const std::string& id) const = 0;
};

// The descriptor of a plain effect node over a registered effect. An id may
// carry "!" and a suffix, so one effect can appear under several keys of
// the gear configuration; the effect made is the one of the id before "!".
class FxDescriptor : public IFxDescriptor {
public:
    explicit FxDescriptor(std::wstring id);

    std::wstring getId() const override { return id_; }
    // A node bound to this descriptor over a stereo MultiChannelFx of the
    // effect. Throws std::invalid_argument("invalid fxid") when the registry
    // lacks the effect; nothing is made then.
    std::unique_ptr<CFx> createFx() override;
    // Asks the provider (the descriptor manager that registered it).
    IFxCategory* getCategory() override;
    void setProvider(IFxDescriptorProvider* provider) override { provider_ = provider; }
    std::wstring getTypeName() const override { return getId(); }

    IFxDescriptorProvider* getProvider() const { return provider_; }

    // The registry id of a descriptor id: the UTF-8 text before the first "!".
    static std::string effectIdOf(const std::wstring& id);

private:
    std::wstring id_;
    IFxDescriptorProvider* provider_ = nullptr;
};
