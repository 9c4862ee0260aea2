/*
 * Supplies what makes a pack model a pedal: a table of constants and functions handed to
 * PackModel, which the constructor passes on. The small functions before the table adapt the
 * exceptions and the picture composer to the plain function pointers it holds. The rest gives
 * typed access to the panel and draws the mask picture.
 */
#include "import/zorv_integration/SigPath/DistortionModel.h"

#include "import/zorv_integration/SigPath/DistPanelModel.h"
#include "import/zorv_integration/SigPath/PedalPackFolders.h"
#include "import/zorv_integration/SigPath/PictureComposer.h"

namespace qz::model {

namespace {

// What is thrown is a plain enum value, so a handler has to catch DistortionModelExceptionType;
// one for std::exception does not see it.
[[noreturn]] void throwNewerVersion() { throw DistortionModelExceptionTypeNewerVersion; }
[[noreturn]] void throwInvalidFileFormat() { throw DistortionModelExceptionTypeInvalidFileFormat; }

bool composeImage(IPictureComposer& composer, const Json::Value& panel, const std::string& name,
                  juce::OutputStream& stream) {
    return composer.composePedalImage(panel, name, stream, "");
}

bool composeShareImage(IPictureComposer& composer, const Json::Value& panel, const std::string& name,
                       const std::string& backgroundPath, int cabinetValue, juce::OutputStream& stream) {
    return composer.composePedalShareImage(panel, name, backgroundPath, cabinetValue, stream);
}

// Designated initializers must follow the order in which PackModelTraits declares its fields, and
// a field left out here takes its default without an error.
const PackModelTraits pedalTraits{
    .className = "DistortionModel",
    .formatVersion = "1.3",
    .loadScope = "DistortionModel::loadWithPack",
    .saveWithDataScope = "DistortionModel::saveWithData",
    .invalidFormatLine = "throw DistortionModelExceptionTypeInvalidFileFormat",
    .throwNewerVersion = &throwNewerVersion,
    .throwInvalidFileFormat = &throwInvalidFileFormat,
    .makePanel = &makeDistPanelModelVariant,
    .globalPresetsFolder = &getPedalDataGlobalPresetsFolder,
    .readPackVersion = &readPedalPackVersion,
    .readPackId = &readPedalPackId,
    .readPackDisplayName = &readPedalPackDisplayName,
    .findPackPath = &findPedalPackPath,
    .listPackFolders = &listPedalPackFolders,
    .packsInGroupFolders = true,
    .logsEmptyIconFolder = false,
    .controlsNameSeveralBlocks = true,
    .writesPanelStyle = true,
    .composeImage = &composeImage,
    .composeShareImage = &composeShareImage,
};

}  // namespace

DistortionModel::DistortionModel() : PackModel(pedalTraits) {}
DistortionModel::~DistortionModel() = default;

// Null when there is no panel or when the held one is of another type, so callers need to test the
// result.
DistPanelModel* DistortionModel::getControlPanel() { return dynamic_cast<DistPanelModel*>(panel()); }

std::string DistortionModel::getPanelImageDataUrl() {
    const Json::Value panel = panelJson();
    const std::string background = getBackgroundImagePath();
    // The callback captures panel and background by reference, so it is valid only until this
    // method returns.
    return drawnDataUrl([&](juce::OutputStream& stream) {
        return pictureComposer().composePedalMaskImage(panel, background, stream);
    });
}

std::unique_ptr<DistPanelModel> createDistPanelModel() { return makeModel<DistPanelModel>(); }
QzVariantPtr makeDistPanelModelVariant() { return makeModelVariant(createDistPanelModel()); }

}  // namespace qz::model
