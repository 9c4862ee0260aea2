#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IFxDescriptor;

// A group of descriptors for the user interface.
class IFxCategory {
public:
    virtual const std::vector<IFxDescriptor*>& getDescriptors() const = 0;
    virtual void addDescriptor(IFxDescriptor* descriptor) = 0;
    // Erases the first entry with the descriptor's id; true when one went.
    virtual bool removeDescriptor(const IFxDescriptor* descriptor) = 0;
    virtual ~IFxCategory() = default;
    virtual std::wstring getName() const = 0;
    virtual int32_t getKind() const = 0;
};

// The descriptors of one category in insertion order (not owned). Kind 1
// marks the amp category.
class FxCategory : public IFxCategory {
public:
    static constexpr int32_t kAmpKind = 1;

    explicit FxCategory(std::wstring name) : name_(std::move(name)) {}

    const std::vector<IFxDescriptor*>& getDescriptors() const override { return descriptors_; }
    void addDescriptor(IFxDescriptor* descriptor) override { descriptors_.push_back(descriptor); }
    bool removeDescriptor(const IFxDescriptor* descriptor) override;
    std::wstring getName() const override { return name_; }
    int32_t getKind() const override { return kind_; }
    void setKind(int32_t kind) { kind_ = kind; }

private:
    std::vector<IFxDescriptor*> descriptors_;
    std::wstring name_;
    int32_t kind_ = 0;
};
