#pragma once

#include <memory>
#include <string>

#include "import/zorv_integration/SigPath/PackModel.h"

class DistPanelModel;

namespace qz::model {

// Thrown by value from a load.
enum DistortionModelExceptionType {
    DistortionModelExceptionTypeNewerVersion = 0,      // the pack's version is newer than 1.3
    DistortionModelExceptionTypeInvalidFileFormat = 1  // data.json cannot be read as a JSON object
};

// One designed pedal, built as the amp model is (PackModel) on pedal packs
// (PedalPackFolders.h), with these differences: the panel is a
// DistPanelModel; packs are written in format "1.3" and user pedals go to
// Documents/ZORV_Pedal/GlobalPresets; a control's "indexID" lists blocks
// ("a,b": read from the first listed block on the path, set on every one);
// the JSON adds the panel's "panelStyle"; and the pedal has a mask picture.
// Its id and name are kept under "ampId" and "ampName", and it uses the
// amp's two markers.
class DistortionModel final : public PackModel {
public:
    using ExceptionType = DistortionModelExceptionType;

    DistortionModel();
    ~DistortionModel() override;

    DistortionModel& loadWithPack(const std::string& folder) {
        PackModel::loadWithPack(folder);
        return *this;
    }
    DistortionModel& loadById(const std::string& id) {
        PackModel::loadById(id);
        return *this;
    }
    DistPanelModel* getControlPanel();
    // The pedal's mask picture over its background, as a data URL; "" when
    // the composer draws nothing.
    std::string getPanelImageDataUrl();
};

std::unique_ptr<DistPanelModel> createDistPanelModel();
QzVariantPtr makeDistPanelModelVariant();

}  // namespace qz::model
