/*
 * Supplies the amp side of the shared pack model: a table of names, flags and function pointers
 * that PackModel receives in its constructor. The small functions ahead of the table fit
 * amp-specific throws and composer calls to the table's common signatures, and the pack lookups
 * come from AmpPackFolders.h.
 */
#include "import/zorv_integration/SigPath/AmpModel.h"

#include "import/zorv_integration/SigPath/AmpPackFolders.h"
#include "import/zorv_integration/SigPath/PanelModel.h"
#include "import/zorv_integration/SigPath/PictureComposer.h"

namespace qz::model {

namespace {

// The enumerator itself is thrown, so a handler has to catch AmpModelExceptionType; one for
// std::exception misses it.
[[noreturn]] void throwNewerVersion() { throw AmpModelExceptionTypeNewerVersion; }
[[noreturn]] void throwInvalidFileFormat() { throw AmpModelExceptionTypeInvalidFileFormat; }

bool composeImage(IPictureComposer& composer, const Json::Value& panel, const std::string& name,
                  juce::OutputStream& stream) {
    return composer.composeAmpImage(panel, name, stream);
}

bool composeShareImage(IPictureComposer& composer, const Json::Value& panel, const std::string& name,
                       const std::string& backgroundPath, int cabinetValue, juce::OutputStream& stream) {
    return composer.composeAmpShareImage(panel, name, backgroundPath, cabinetValue, stream);
}

// Designated initialisers must keep the order in which PackModelTraits declares its members, so a
// new entry goes in its declared place.
const PackModelTraits ampTraits{
    .className = "AmpModel",
    .formatVersion = "1.4",
    .loadScope = "AmpModel::loadWithPack",
    .saveWithDataScope = "AmpModel::saveWithData",
    .invalidFormatLine = "throw AmpModelExceptionTypeInvalidFileFormat",
    .throwNewerVersion = &throwNewerVersion,
    .throwInvalidFileFormat = &throwInvalidFileFormat,
    .makePanel = &makePanelModelVariant,
    .globalPresetsFolder = &getAmpDataGlobalPresetsFolder,
    .readPackVersion = &readAmpPackVersion,
    .readPackId = &readAmpPackId,
    .readPackDisplayName = &readAmpPackDisplayName,
    .findPackPath = &findAmpPackPath,
    .listPackFolders = &listAmpPackFolders,
    .packsInGroupFolders = false,
    .logsEmptyIconFolder = true,
    .controlsNameSeveralBlocks = false,
    .writesPanelStyle = false,
    .composeImage = &composeImage,
    .composeShareImage = &composeShareImage,
};

}  // namespace

AmpModel::AmpModel() : PackModel(ampTraits) {}
AmpModel::~AmpModel() = default;

// The cast yields null when the panel is absent or is not a PanelModel, so a caller has to test
// the result.
PanelModel* AmpModel::getControlPanel() { return dynamic_cast<PanelModel*>(panel()); }

std::unique_ptr<PanelModel> createPanelModel() { return makeModel<PanelModel>(); }
QzVariantPtr makePanelModelVariant() { return makeModelVariant(createPanelModel()); }

}  // namespace qz::model
