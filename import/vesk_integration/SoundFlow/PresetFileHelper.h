#pragma once

#include <functional>
#include <memory>
#include <string>

class FxDescriptorManager;
class TiXmlElement;
class VeskSoundFlowModel;

// What the signal path needs of the preset file reader and writer: bound to
// the sound flow's descriptor registry and to the sound flow, it loads a
// preset file into the path or writes the path's "Fxs" element. The signal
// path makes a new helper for every load and every save.
class IPresetFileHelper {
public:
    virtual ~IPresetFileHelper() = default;

    virtual void setDescriptorManager(FxDescriptorManager* manager) = 0;
    virtual void setSoundFlow(VeskSoundFlowModel* soundFlow) = 0;
    // Loads the file into the bound path; true when a path was loaded. A
    // failed load leaves the running path as it was.
    virtual bool loadFromFile(const std::string& path) = 0;
    // The "Fxs" element of the bound path, owned by the caller; null when
    // nothing is bound.
    virtual std::unique_ptr<TiXmlElement> writePresetXml() = 0;
};

// Makes a new helper; empty while no preset reader is installed.
using PresetFileHelperFactory = std::function<std::unique_ptr<IPresetFileHelper>()>;
