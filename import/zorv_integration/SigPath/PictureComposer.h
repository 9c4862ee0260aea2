#pragma once

#include <json/value.h>

#include <string>

namespace juce {
class OutputStream;
}

// The painter of the amp and pedal pictures the page shows. The pictures are
// drawn with the application frame's graphics from the layered template
// images, which the models do not link: the program installs its composer
// once at start-up, and the models hand every picture request to it.
//
// Each operation writes one PNG image into the stream and answers true, or
// writes nothing and answers false (an unreadable brand font layout). The
// composer in place until one is installed draws nothing and answers false.
namespace qz::model {

class IPictureComposer {
public:
    virtual ~IPictureComposer() = default;

    // The amp icon, from the panel JSON and the amp's name.
    virtual bool composeAmpImage(const Json::Value& panel, const std::string& text, juce::OutputStream& stream) = 0;
    // The amp's picture for sharing: with its background image (a path, or
    // "") and its cabinet (-1 an impulse-response loader, else 1000 times the
    // cabinet block's first parameter, else 0).
    virtual bool composeAmpShareImage(const Json::Value& panel, const std::string& text,
                                      const std::string& backgroundPath, int cabinetValue,
                                      juce::OutputStream& stream) = 0;
    // The pedal picture, and the pedal's pictures for sharing and its mask.
    virtual bool composePedalImage(const Json::Value& panel, const std::string& text, juce::OutputStream& stream,
                                   const std::string& backgroundPath) = 0;
    virtual bool composePedalShareImage(const Json::Value& panel, const std::string& text,
                                        const std::string& backgroundPath, int cabinetValue,
                                        juce::OutputStream& stream) = 0;
    virtual bool composePedalMaskImage(const Json::Value& panel, const std::string& backgroundPath,
                                       juce::OutputStream& stream) = 0;
};

// Installs the composer, which must live as long as the program (it is not
// owned); null puts back the one that draws nothing. Safe from any thread.
void setPictureComposer(IPictureComposer* composer) noexcept;
IPictureComposer& pictureComposer() noexcept;

}  // namespace qz::model
