#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Names and tables that many parts of the program share. Each has one
// definition here; all are constant but the two folder names, which the audio
// processor may set once while it is built.
namespace zorv {

// The tuner's note names, chromatic from C, sharps only.
inline constexpr std::array<std::wstring_view, 12> noteNames{
    L"C", L"C#", L"D", L"D#", L"E", L"F", L"F#", L"G", L"G#", L"A", L"A#", L"B"};
// The name of note index 0..11; empty outside.
std::wstring_view noteName(int32_t index) noexcept;

// The dual-path blocks: their effect ids and the names presets give them.
inline constexpr std::string_view mixerId = "VESK.Mixer";
inline constexpr std::wstring_view mixerIdW = L"VESK.Mixer";
inline constexpr std::string_view splitterId = "VESK.Splitter";
inline constexpr std::wstring_view splitterIdW = L"VESK.Splitter";
inline constexpr std::string_view mixerName = "Mixer";
inline constexpr std::wstring_view mixerNameW = L"Mixer";
inline constexpr std::string_view splitterName = "Splitter";
inline constexpr std::wstring_view splitterNameW = L"Splitter";

// The kind name of a designed distortion pedal.
inline constexpr std::wstring_view zorvDistortionName = L"ZorvDistortion";

struct KeyToId {
    std::string_view key;
    std::string_view id;
};

// Block keys of a designed distortion pedal's stages (as models and presets
// name them) to the effect ids the stages are made under, in key order. Note
// that "zorv.eq" is the graphic EQ and "zorv.zdeq" the pedal's own EQ.
inline constexpr std::array<KeyToId, 6> distortionBlockIds{{
    {"zorv.eq", "ZD.GEQ"},
    {"zorv.filter", "ZD.Filter"},
    {"zorv.postdistortion", "ZD.PostDist"},
    {"zorv.power", "ZD.Power"},
    {"zorv.predistortion", "ZD.PreDist"},
    {"zorv.zdeq", "ZD.EQ"},
}};
// The effect id of a block key; empty for a key that is not in the table.
std::string_view distortionBlockId(std::string_view key) noexcept;

// Block keys of a designed amplifier's stages by stage index.
inline constexpr std::array<std::string_view, 5> ampStageBlockKeys{
    "zorv.preamp", "zorv.tonestack", "zorv.poweramp", "zorv.cab", "zorv.IRLoader"};
// The block key of stage 0..4; empty outside.
std::string_view ampStageBlockKey(int32_t index) noexcept;

// The product's content folders. Each may be set once per process: the first
// set wins, and a later one changes nothing and answers false. A second
// plug-in instance in the same process builds its processor while the first
// one's threads read the names, so the names never change once read.
std::string_view productFolderName() noexcept;       // "Zorv" until set
std::string_view pedalProductFolderKey() noexcept;   // "ZORV_Pedal" until set
bool setProductFolderName(std::string_view name);
bool setPedalProductFolderKey(std::string_view key);

inline constexpr std::string_view productFolderNameInitial = "Zorv";
inline constexpr std::string_view pedalProductFolderKeyInitial = "ZORV_Pedal";

// The kind text of the standalone program.
inline constexpr std::string_view standaloneKind = "standalone";

// The lowest program version a preset needs: the base when it uses none of the
// three pack kinds, else one version per bit of its pack-kind mask.
inline constexpr std::string_view packVersionBase = "1.2";
// The version of pack-kind bit 1, 2 or 4; empty for any other value.
std::string_view packVersionForKindBit(uint32_t bit) noexcept;

// The factory default preset, the second default, and the file the processor
// falls back on when neither is found.
inline constexpr std::string_view defaultPresetId = "ECA5AED9-0F33-47FD-8E48-C90ED3F9B725";
inline constexpr std::string_view secondDefaultPresetId = "6F3A430A-0CDD-44A1-941A-1BBAD5C4D770";
inline constexpr std::string_view fallbackPresetFile = "Factory Default.Preset";
inline constexpr std::string_view fallbackPresetFolder = "VeskDefaultPresets";
inline constexpr std::string_view htmlContentFolder = "HTML";

}  // namespace zorv
