#pragma once

#include <memory>
#include <string>

#include "import/zorv_integration/SigPath/PackModel.h"

class PanelModel;

namespace qz::model {

// Thrown by value from a load.
enum AmpModelExceptionType {
    AmpModelExceptionTypeNewerVersion = 0,      // the pack's version is newer than 1.4
    AmpModelExceptionTypeInvalidFileFormat = 1  // data.json cannot be read as a JSON object
};

// One designed amplifier as the user sees and edits it: its blocks, its
// control panel (a PanelModel), its id and name, and its amp pack
// (AmpPackFolders.h). Packs are written in format "1.4"; user amps go to
// Documents/Zorv/GlobalPresets. Everything else is PackModel's.
//
// The name is the data model's own, apart from the amplifier effects' frame
// class of the same name in the global namespace: call it qz::model::AmpModel.
class AmpModel final : public PackModel {
public:
    using ExceptionType = AmpModelExceptionType;

    AmpModel();
    ~AmpModel() override;

    AmpModel& loadWithPack(const std::string& folder) {
        PackModel::loadWithPack(folder);
        return *this;
    }
    AmpModel& loadById(const std::string& id) {
        PackModel::loadById(id);
        return *this;
    }
    PanelModel* getControlPanel();
};

std::unique_ptr<PanelModel> createPanelModel();
QzVariantPtr makePanelModelVariant();

}  // namespace qz::model
