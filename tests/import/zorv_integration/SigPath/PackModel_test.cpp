#include "import/zorv_integration/SigPath/PackModel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/fxDummy.h"
#include "import/QzModel/QzCollection.h"
#include "import/zorv_integration/SigPath/AmpModel.h"
#include "import/zorv_integration/SigPath/Base64.h"
#include "import/zorv_integration/SigPath/BlockModel.h"
#include "import/zorv_integration/SigPath/DistPanelModel.h"
#include "import/zorv_integration/SigPath/DistortionModel.h"
#include "import/zorv_integration/SigPath/PanelModel.h"
#include "import/zorv_integration/SigPath/PictureComposer.h"
#include "import/zorv_integration/SigPath/SigPathModel.h"
#include "src/AudioProcessor/ProductHelper/FileHelpers.h"
#include "tests/import/QzModel/TestModels.h"
#include "tests/import/zorv_integration/SigPath/PackFixture.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/UuidText.h"
#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/juce/LogCapture.h"

using namespace zorv::test;
using namespace qz::model;

namespace {

// Registered while statics are initialised, because GoogleTest wants its environments before the
// tests run. It takes ownership of them, hence the bare new.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
const auto* const documentsNet = ::testing::AddGlobalTestEnvironment(new DocumentsSafetyNet);

// Its address, not its value, is the listener id: registrations made with it are removed together
// by offAll.
const char kListener = 'l';
const void* const listenerId = &kListener;

using Strings = std::vector<std::string>;

// --- the two kinds as the tests see them --------------------------------------------------

struct AmpKind {
    using Model = AmpModel;
    using Exception = AmpModelExceptionType;
    // Each model throws its own enum type. These shared names let a typed test expect the right
    // enumerator without knowing the kind.
    static constexpr Exception newerVersion = AmpModelExceptionTypeNewerVersion;
    static constexpr Exception invalidFormat = AmpModelExceptionTypeInvalidFileFormat;
    static constexpr const char* name = "AmpModel";
    // The newest meta.json version the model accepts, and the one it writes into a pack saved
    // under a new id.
    static constexpr const char* version = "1.4";
    static constexpr bool isPedal = false;
    static fs::path dataFolder(const fs::path& documents) { return documents / "Zorv"; }
    static fs::path factory() { return fs::path(TempInstallFolder::path()) / "HTML" / "FactoryDefaultAmps"; }
};

// Needs the same member names as AmpKind, since the typed tests reach them through the type
// parameter. Where the models behave differently, isPedal picks the expected result.
struct PedalKind {
    using Model = DistortionModel;
    using Exception = DistortionModelExceptionType;
    static constexpr Exception newerVersion = DistortionModelExceptionTypeNewerVersion;
    static constexpr Exception invalidFormat = DistortionModelExceptionTypeInvalidFileFormat;
    static constexpr const char* name = "DistortionModel";
    static constexpr const char* version = "1.3";
    static constexpr bool isPedal = true;
    static fs::path dataFolder(const fs::path& documents) { return documents / "ZORV_Pedal"; }
    static fs::path factory() { return fs::path(TempInstallFolder::path()) / "HTML" / "FactoryDefaultDistortions"; }
};

// The pass-through under every block id of these packs.
DSPLib::FxRegistry blockRegistry() {
    DSPLib::FxRegistry registry(DSPLib::FxRegistry::Check::none);
    // "zorv.toneMatching" has to be here although the test data does not list it: a loaded path
    // gets that block in addition to those of the file.
    for (const char* id : {"a", "b", "zorv.preamp", "zorv.cab", "zorv.IRLoader", "ZD.PreDist", "zorv.toneMatching"})
        registry.add<fxDummy>(id);
    return registry;
}

// Blocks "b" then "a", both selected in the file.
const char kData[] = R"({"sigPath": {"blocks": {"items": [
    {"id": "b", "name": "B", "isActive": true, "selected": "true", "params": [{"id": 2, "value": 0.25}]},
    {"id": "a", "name": "A", "isActive": true, "selected": "true", "params": [{"id": 2, "value": 0.5}]}]}}})";

// The position in this list is the control index used by the tests. Index 0 is the plain case; 1
// names no block, 2 lists two blocks, 3 has no number, 4 has a letter after the number and 5 is
// negative.
const char kTemplate[] = R"({"templateId": "T", "panelStyle": "classic", "elements": {"items": [
    {"type": "knob", "indexID": "b", "paramID": "2"},
    {"type": "knob", "indexID": "nothing", "paramID": "2"},
    {"type": "knob", "indexID": "a,b", "paramID": "2"},
    {"type": "knob", "indexID": "b", "paramID": "abc"},
    {"type": "knob", "indexID": "b", "paramID": "2x"},
    {"type": "knob", "indexID": "b", "paramID": "-1"}]}})";

// The length is passed because the bytes contain a zero, at which a plain C string would end:
// eight signature bytes, the zero and four letters make 13.
const std::string kIcon("\x89PNG\r\n\x1a\n\0icon", 13);

// The enumerator a call throws, or none.
template <typename Exception, typename Call>
std::optional<Exception> thrownBy(Call&& call) {
    // Catches just the one type, so an exception of another type passes through and fails the test
    // instead of being taken for "nothing thrown".
    try {
        call();
    } catch (Exception thrown) {
        return thrown;
    }
    return std::nullopt;
}

// Uses the same encoder as the models, so it shows that the right bytes were taken. The encoder
// itself is checked against fixed texts in the Base64 test.
std::string dataUrl(const std::string& bytes) { return kDataUrlPrefix + base64Encode(bytes.data(), bytes.size()); }

std::string metaText(const std::string& id, const std::string& name, const std::string& version) {
    Json::Value meta(Json::objectValue);
    meta["id"] = id;
    meta["displayName"] = name;
    // "(none)" leaves the member out, while an empty string writes an empty version; the load test
    // covers both.
    if (version != "(none)")
        meta["version"] = version;
    return styledJsonFileText(meta);
}

// A pack folder with the given files; an empty text leaves the file out.
fs::path writePack(const fs::path& folder, const std::string& meta, const std::string& data = kData,
                   const std::string& templateJson = kTemplate, const std::string& icon = kIcon) {
    fs::create_directories(folder);
    // Points at the parameters, which outlive the loop. An empty text merely skips its file and
    // does not remove one left by an earlier call, so a test that reuses a folder with fewer files
    // has to clear it first.
    const std::pair<const char*, const std::string*> files[] = {
        {"meta.json", &meta}, {"data.json", &data}, {"template.json", &templateJson}, {"icon.png", &icon}};
    for (const auto& [name, text] : files)
        if (!text->empty())
            writeFile(folder / name, *text);
    return folder;
}

// Records what each picture call got and writes the bytes it is given.
class RecordingComposer : public IPictureComposer {
public:
    // The texts keep the order in which each override lists them: the name first and then the
    // background, or the background alone for the mask picture. The cabinet stays 0 for operations
    // that take none.
    struct Call {
        std::string operation;
        Json::Value panel;
        Strings texts;
        int cabinet = 0;
    };

    bool composeAmpImage(const Json::Value& panel, const std::string& text, juce::OutputStream& stream) override {
        return record({"composeAmpImage", panel, {text}}, stream);
    }
    bool composeAmpShareImage(const Json::Value& panel, const std::string& text, const std::string& background,
                              int cabinet, juce::OutputStream& stream) override {
        return record({"composeAmpShareImage", panel, {text, background}, cabinet}, stream);
    }
    bool composePedalImage(const Json::Value& panel, const std::string& text, juce::OutputStream& stream,
                           const std::string& background) override {
        return record({"composePedalImage", panel, {text, background}}, stream);
    }
    bool composePedalShareImage(const Json::Value& panel, const std::string& text, const std::string& background,
                                int cabinet, juce::OutputStream& stream) override {
        return record({"composePedalShareImage", panel, {text, background}, cabinet}, stream);
    }
    bool composePedalMaskImage(const Json::Value& panel, const std::string& background,
                               juce::OutputStream& stream) override {
        return record({"composePedalMaskImage", panel, {background}}, stream);
    }

    // Holds a zero byte, so a picture handled as a C string on its way into the data URL would
    // come out short.
    std::string bytes = std::string("\x89PNG\0drawn", 10);
    bool answer = true;
    std::vector<Call> calls;

private:
    // Writes the bytes even when the answer is false. A model that looked at the stream and not at
    // the answer would then return a picture, and the picture test would notice.
    bool record(Call call, juce::OutputStream& stream) {
        calls.push_back(std::move(call));
        stream.write(bytes.data(), bytes.size());
        return answer;
    }
};

// The documents folder of the test with the kind's data folder made before
// the lists are filled (as the factory install does), a block registry of
// stand-ins, the log, and a recording composer.
template <typename Kind>
class PackModels : public PackFolderTest {
protected:
    using Model = typename Kind::Model;

    void SetUp() override {
        PackFolderTest::SetUp();
        // Must come before start(), which builds the lists from the folders present at that
        // moment. Without it the amp list would lack its "Zorv" entry and user packs would not be
        // found by id.
        fs::create_directories(userFolder());
        start();
        setPictureComposer(&composer);
    }
    void TearDown() override {
        // The composer is a member of this fixture, so the global pointer to it is withdrawn
        // before the fixture is destroyed. The model goes next, while the folder lists are still
        // in place.
        setPictureComposer(nullptr);
        model.reset();
        PackFolderTest::TearDown();
    }

    fs::path userFolder() const { return Kind::dataFolder(documents()) / "GlobalPresets"; }
    // A user pack of the id, with version 1.3 (accepted by both kinds).
    fs::path userPack(const std::string& id, const std::string& name = "Name") {
        return writePack(userFolder() / id, metaText(id, name, "1.3"));
    }
    Json::Value metaOf(const fs::path& pack) { return parseJson(contentsOf(pack / "meta.json")); }
    // The same text form that the models write to disk, so it serves both for comparing a file
    // with a JSON value and for keeping a state to compare with later.
    static std::string styled(const Json::Value& json) { return styledJsonFileText(json); }

    // Declared ahead of the model, so the block registry exists when the model is made and is
    // destroyed after it.
    RegistryScope registry{blockRegistry()};
    LogCapture log;
    RecordingComposer composer;
    // Made with the fixture, before SetUp has filled the folder lists. The tests therefore depend
    // on a model looking at the lists when it is called and not when it is constructed.
    std::unique_ptr<Model> model = makeModel<Model>();
};

using Kinds = ::testing::Types<AmpKind, PedalKind>;
struct KindNames {
    template <typename Kind>
    static std::string GetName(int) {
        // Becomes the last part of the suite name, giving PackModels/Amp and PackModels/Pedal
        // instead of numbers.
        return Kind::isPedal ? "Pedal" : "Amp";
    }
};
TYPED_TEST_SUITE(PackModels, Kinds, KindNames);

// --- loading --------------------------------------------------------------------------------

TYPED_TEST(PackModels, VersionsAreComparedAsFloatsAgainstTheKindsFormat) {
    using Kind = TypeParam;
    // "1.10" reads as the number 1.1, below both 1.3 and 1.4, so both kinds load it; a comparison
    // by parts would put it above them. "1.4" equals the amp's format and loads there, but is too
    // new for the pedal. A version that is absent, empty or not a number does not stop a load.
    const struct {
        const char* version;  // "(none)": no member
        bool ampLoads;
        bool pedalLoads;
    } rows[] = {
        {"1.3", true, true}, {"1.4", true, false}, {"1.10", true, true}, {"1.5", false, false},
        {"(none)", true, true}, {"", true, true}, {"abc", true, true},
    };
    // Gives the model a known state, so that a refused pack can be shown to leave it alone. It is
    // loaded again after each row.
    this->userPack("FIRST", "First");
    this->model->loadById("FIRST");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        const fs::path pack = writePack(this->documents() / "elsewhere", metaText("V", "Versioned", row.version));
        Recorder recorder;
        this->model->on("change:ampId", listenerId, recorder.callback());
        this->model->on("change:controlPanel", listenerId, recorder.callback());
        const bool loads = Kind::isPedal ? row.pedalLoads : row.ampLoads;
        if (loads) {
            this->model->loadWithPack(pack.string());
            EXPECT_EQ(this->model->getString("ampId"), "V");
        } else {
            this->log.clear();
            EXPECT_EQ(thrownBy<typename Kind::Exception>([&] { this->model->loadWithPack(pack.string()); }),
                      Kind::newerVersion);
            EXPECT_EQ(this->model->getString("ampId"), "FIRST") << "a refused pack changes nothing";
            EXPECT_TRUE(recorder.seen.empty());
            // The log prints floats with six decimals, so "1.4" has to be completed to "1.400000".
            const std::string app = std::string(Kind::version) + "00000";
            // Two pack versions can get here: 1.5 for either kind, and 1.4 for the pedal alone.
            EXPECT_TRUE(this->log.contains("ampVersion= 1.500000, appVersion= " + app) ||
                        this->log.contains("ampVersion= 1.400000, appVersion= " + app));
            EXPECT_TRUE(this->log.contains("is larger than appVersion(" + app + ")"));
        }
        // The recorder ends with this round of the loop, so its callbacks must be gone before the
        // next load raises the same events.
        this->model->offAll(listenerId);
        this->model->loadById("FIRST");
    }
}

TYPED_TEST(PackModels, AGoodLoadSetsTheValuesInOrderAndKeepsTheJsonUnselected) {
    using Kind = TypeParam;
    const fs::path pack = this->userPack("P1", "Pack One");
    // The marker turns isCustomOrDownloaded from false to true; without that change there would be
    // no event for it in the expected order.
    writeFile(pack / "com.quorzen.zorvamp.user", "\n");
    auto& model = *this->model;
    Strings order;
    const auto note = [&order](std::string event, const void*, const QzValueMap&) { order.push_back(event); };
    QzValueMap panelArgs;
    model.getControlPanel()->on("change:iconImage", listenerId, note);
    for (const char* key : {"ampId", "ampName", "isCustomOrDownloaded"})
        model.onChange(key, listenerId, note);
    // Registered apart from the other keys because the arguments of this event are kept as well.
    model.onChange("controlPanel", listenerId, [&](std::string event, const void*, const QzValueMap& args) {
        order.push_back(event);
        panelArgs = args;
    });
    model.getSigPath()->on("didDeserializeJson", listenerId, note);

    model.loadWithPack(pack.string());
    // This order also decides what a failed load leaves behind: the icon, id and name come first
    // and the blocks last.
    EXPECT_EQ(order, (Strings{"change:iconImage", "change:ampId", "change:ampName", "change:controlPanel",
                              "change:isCustomOrDownloaded", "didDeserializeJson"}));
    // The event carries the new value and nothing else, such as an old value.
    ASSERT_EQ(panelArgs.size(), 1u);
    EXPECT_EQ(panelArgs.at("newValue"), model.get("controlPanel"));

    EXPECT_EQ(model.getString("ampId"), "P1");
    EXPECT_EQ(model.getString("ampName"), "Pack One");
    EXPECT_TRUE(model.getBool("isCustomOrDownloaded"));
    EXPECT_EQ(model.getControlPanel()->getString("iconImage"), dataUrl(kIcon));
    EXPECT_EQ(model.getControlPanel()->getString("templateId"), "T");
    EXPECT_EQ(model.getControlCount(), 6);
    EXPECT_TRUE(this->log.contains("-->\t" + std::string(Kind::name) + "::loadWithPack"));
    // The size logged is that of the finished data URL, not of the 13 icon bytes. Those encode to
    // 20 characters, and the prefix is added to that.
    EXPECT_TRUE(this->log.contains("ampId= P1, ampName= Pack One, icon stream size= " +
                                   std::to_string(dataUrl(kIcon).size())));

    // The blocks, and the kept JSON, unselected: the text "false".
    ASSERT_EQ(model.getSigPath()->getBlockCount(), 3) << "b, a and the tone-matching block";
    // The file says "true" for both blocks, so loading has to clear the selection on the path as
    // well as in the JSON it keeps.
    EXPECT_FALSE(model.getSigPath()->getBlockAt(0)->isSelected());
    for (const char* id : {"a", "b"}) {
        EXPECT_TRUE(model.hasBlockWithId(id));
        const Json::Value block = model.getBlockJson(id);
        // Compared as a JSON string: the boolean false would be a different value and fail here.
        EXPECT_EQ(block["selected"], Json::Value("false")) << id;
        EXPECT_EQ(block["name"].asString(), id == std::string("a") ? "A" : "B");
    }
    // The path does contain this block, as the count of three shows. The lookup answers from the
    // JSON kept from the file, so the two can disagree about an id.
    EXPECT_FALSE(model.hasBlockWithId("zorv.toneMatching")) << "only the file's blocks";
    EXPECT_TRUE(model.getBlockJson("nothing").isNull());

    // toJson: exactly the path (and the pedal's panel style).
    const Json::Value json = model.toJson();
    // jsoncpp returns member names sorted, which is why "panelStyle" stands before "sigPath".
    EXPECT_EQ(json.getMemberNames(), Kind::isPedal ? Strings({"panelStyle", "sigPath"}) : Strings({"sigPath"}));
    EXPECT_EQ(json["sigPath"], model.getSigPath()->toJson());
    if (Kind::isPedal) {
        EXPECT_EQ(json["panelStyle"], Json::Value("classic"));
    }
}

TYPED_TEST(PackModels, ABrokenDataFileThrowsAndKeepsWhatWasSet) {
    using Kind = TypeParam;
    auto& model = *this->model;
    model.loadWithPack(this->userPack("GOOD").string());
    const std::string blocksBefore = this->styled(model.getSigPath()->toJson());
    const std::string panelBefore = this->styled(model.getControlPanel()->toJson());
    // In turn: no file at all, an empty file, JSON that breaks off, and valid JSON that is an
    // array where an object is needed.
    for (const std::string& data : {std::string("(missing)"), std::string(), std::string("{\"sigPath\": "),
                                   std::string("[1, 2]")}) {
        SCOPED_TRACE(data);
        const fs::path pack = this->documents() / "broken";
        fs::remove_all(pack);
        // The data file is left out here and written below, since an empty text could not tell a
        // missing file from an empty one. The template has another id, so a panel replaced before
        // the failure would show up in the comparison.
        writePack(pack, metaText("BROKEN", "Broken", "1.0"), "", R"({"templateId": "other"})", "");
        if (data != "(missing)")
            writeFile(pack / "data.json", data);
        this->log.clear();
        EXPECT_EQ(thrownBy<typename Kind::Exception>([&] { model.loadWithPack(pack.string()); }),
                  Kind::invalidFormat);
        EXPECT_TRUE(this->log.contains("throw " + std::string(Kind::name) + "ExceptionTypeInvalidFileFormat"));
        // The closing log line is expected although the call ends by throwing.
        EXPECT_TRUE(this->log.contains("<--\t" + std::string(Kind::name) + "::loadWithPack"));
        // The load is not undone: id, name, icon and flag already belong to the broken pack, while
        // the blocks and the panel are still those of the good one. A caller that catches the
        // exception holds this mixture.
        EXPECT_EQ(model.getString("ampId"), "BROKEN");
        EXPECT_EQ(model.getString("ampName"), "Broken");
        EXPECT_EQ(model.getControlPanel()->getString("iconImage"), "");
        EXPECT_FALSE(model.getBool("isCustomOrDownloaded"));
        EXPECT_EQ(this->styled(model.getSigPath()->toJson()), blocksBefore);
        // Equal although the icon was just emptied, so the panel's JSON does not include
        // iconImage.
        EXPECT_EQ(this->styled(model.getControlPanel()->toJson()), panelBefore);
    }

    // A missing or broken template keeps the panel, without a word.
    for (const std::string& templateJson : {std::string("(missing)"), std::string("{ broken")}) {
        const fs::path pack = this->documents() / "untemplated";
        fs::remove_all(pack);
        writePack(pack, metaText("U", "U", "1.0"), kData, templateJson == "(missing)" ? "" : templateJson);
        // A template that cannot be used does not stop the load, unlike a data file that cannot be
        // used.
        model.loadWithPack(pack.string());
        EXPECT_EQ(this->styled(model.getControlPanel()->toJson()), panelBefore);
    }
}

TYPED_TEST(PackModels, AnIdWithoutAPackThrowsWithoutReadingTheRoot) {
    using Kind = TypeParam;
    this->log.clear();
    EXPECT_EQ(thrownBy<typename Kind::Exception>([&] { this->model->loadById("NO-SUCH-ID"); }), Kind::invalidFormat);
    // The kinds differ in the log: the amp model reports one path error for an unknown id, the
    // pedal model none. Both throw the same kind of error.
    EXPECT_EQ(this->log.count("path error. path = "), Kind::isPedal ? 0 : 1);
    // An unknown id fails before anything is set, whereas a broken data file leaves the new id
    // behind.
    EXPECT_EQ(this->model->getString("ampId"), "");
    EXPECT_EQ(this->model->getIconDataUrlForId("NO-SUCH-ID"), "");
}

TYPED_TEST(PackModels, MarkersCountAsFilesOrFoldersInThePackOfTheIdRead) {
    const struct {
        Marker marker;
        bool user, downloaded;
    } rows[] = {
        {Marker::none, false, false},     {Marker::user, true, false},         {Marker::userFile, true, false},
        {Marker::download, false, true},  {Marker::downloadFile, false, true},
    };
    for (const auto& row : rows) {
        // Clears the marker of the row before, which would otherwise still be in the folder and
        // count.
        fs::remove_all(this->userFolder() / "M");
        makePack(this->userFolder(), "M", metaText("M", "M", "1.3"), row.marker);
        // Loaded from a copy elsewhere: the markers are looked for in the
        // pack of the id that meta.json names.
        const fs::path copy = writePack(this->documents() / "copy", metaText("M", "M", "1.3"));
        // The copy has no marker in any row, so a true result can only come from the pack in the
        // user folder.
        this->model->loadWithPack(copy.string());
        EXPECT_EQ(this->model->isUserAmp(), row.user);
        EXPECT_EQ(this->model->isDownloadedAmp(), row.downloaded);
        EXPECT_EQ(this->model->getBool("isCustomOrDownloaded"), row.user || row.downloaded);
        EXPECT_EQ(this->model->packFileExists("com.quorzen.zorvamp.user"), row.user);
    }
    // From inside the pack this path leads back to the pack folder itself, which exists. It is
    // refused because the name contains a path, not because nothing is there.
    EXPECT_FALSE(this->model->packFileExists("../M"));
    EXPECT_EQ(this->model->getBackgroundImagePath(), "");
    writeFile(this->userFolder() / "M" / "background.png", "bg");
    EXPECT_EQ(this->model->getBackgroundImagePath(), (this->userFolder() / "M" / "background.png").string());
}

TYPED_TEST(PackModels, AModelThatNeverLoadedWritesAndFindsNothing) {
    auto& model = *this->model;
    // With an empty id the pack path would be the user folder itself, so each call that writes or
    // deletes has to refuse before it touches the disk.
    EXPECT_FALSE(model.save(kIcon));
    EXPECT_FALSE(model.deletePack());
    EXPECT_FALSE(model.renamePack("N"));
    EXPECT_FALSE(model.packFileExists("meta.json"));
    EXPECT_FALSE(model.isUserAmp());
    EXPECT_FALSE(model.isDownloadedAmp());
    EXPECT_EQ(model.getBackgroundImagePath(), "");
    EXPECT_EQ(model.getControlCount(), 0);
    EXPECT_EQ(model.getControlValue(0), 0.0f);
    EXPECT_EQ(model.getControlText(0), "");
    EXPECT_EQ(model.cabinetValue(), 0);
    // Shows that the refused save left no folder or file behind.
    EXPECT_TRUE(entriesOf(this->userFolder()).empty());
}

// --- writing --------------------------------------------------------------------------------

TYPED_TEST(PackModels, SaveAsMakesANewUserPackThatLoadsTheSame) {
    using Kind = TypeParam;
    auto& model = *this->model;
    const fs::path old = this->userPack("OLD", "Old");
    writeFile(old / "background.png", std::string("bg\0bytes", 8));
    model.loadById("OLD");
    // Starts with a zero byte and a byte above 127, so an icon written as text or cut at a zero
    // would differ.
    const std::string icon(std::string("\0\xff\x10", 3) + kIcon);

    const std::string id = model.saveAsNewUserAmp("N", icon);
    EXPECT_TRUE(isUuidText(id)) << id;
    const fs::path pack = this->userFolder() / id;
    EXPECT_EQ(entriesOf(pack), (Strings{"background.png", "com.quorzen.zorvamp.user", "data.json", "icon.png",
                                        "meta.json", "template.json"}));
    // The file is written from the model's present state and is not a copy of the old pack's data
    // file.
    EXPECT_EQ(contentsOf(pack / "data.json"), this->styled(model.toJson()));
    EXPECT_EQ(contentsOf(pack / "template.json"), this->styled(model.getControlPanel()->toJson()));
    Json::Value meta(Json::objectValue);
    meta["displayName"] = "N";
    meta["id"] = id;
    meta["description"] = "description for N";
    meta["version"] = Kind::version;
    // Compares the whole object, so a member added to the file, or carried over from the old pack
    // beyond these four, would fail.
    EXPECT_EQ(this->metaOf(pack), meta);
    EXPECT_EQ(contentsOf(pack / "icon.png"), icon);
    EXPECT_EQ(contentsOf(pack / "background.png"), std::string("bg\0bytes", 8));
    EXPECT_EQ(contentsOf(pack / "com.quorzen.zorvamp.user"), "\n");
    // The model goes on showing the old pack. To work on the copy, a caller has to load the
    // returned id.
    EXPECT_EQ(model.getString("ampId"), "OLD");
    EXPECT_EQ(model.getString("ampName"), "Old");
    EXPECT_TRUE(this->log.contains("AMP " + id + ": saveAs:N newAmp:1, path:" + pack.string()));

    auto reloaded = makeModel<typename Kind::Model>();
    reloaded->loadById(id);
    EXPECT_EQ(this->styled(reloaded->toJson()), this->styled(model.toJson()));
    EXPECT_TRUE(reloaded->isUserAmp());

    // A factory amp's background stays behind: it is taken from the user
    // folder's pack of the old id, which a factory pack does not have.
    writeFile(writePack(Kind::factory() / "FACTORY", metaText("FACTORY", "F", "1.0")) / "background.png", "bg");
    model.loadById("FACTORY");
    const std::string copy = model.saveAsNewUserAmp("Copy", kIcon);
    ASSERT_FALSE(copy.empty());
    EXPECT_FALSE(fs::exists(this->userFolder() / copy / "background.png"));
}

TYPED_TEST(PackModels, SaveWritesOverTheUserPackWithoutAMarker) {
    auto& model = *this->model;
    model.loadWithPack(this->userPack("MINE", "Mine").string());
    // Control 0 is parameter 2 of block "b", which the file sets to 0.25. The reload below finds
    // 0.75 only if the change reached data.json.
    model.setControlValue(0, 0.75f);
    EXPECT_TRUE(model.save("new icon"));
    const fs::path pack = this->userFolder() / "MINE";
    // Saving in place adds no user marker, so a pack without one does not turn into a user pack
    // this way.
    EXPECT_EQ(entriesOf(pack), (Strings{"data.json", "icon.png", "meta.json", "template.json"}));
    EXPECT_EQ(contentsOf(pack / "icon.png"), "new icon");
    EXPECT_EQ(this->metaOf(pack)["displayName"], Json::Value("Mine"));
    auto reloaded = makeModel<typename TypeParam::Model>();
    reloaded->loadById("MINE");
    EXPECT_FLOAT_EQ(reloaded->getControlValue(0), 0.75f);
}

TYPED_TEST(PackModels, AFailedWriteLeavesTheOldPackOrNothing) {
    auto& model = *this->model;
    const fs::path pack = this->userPack("KEPT", "Kept");
    model.loadById("KEPT");
    // Taken while icon.png is still a file. The folder put in its place has the same name, so the
    // list stays equal unless something extra remains.
    const Strings before = entriesOf(pack);
    const std::string data = contentsOf(pack / "data.json");

    // A folder where a file must be renamed: the update fails whole.
    fs::remove(pack / "icon.png");
    // Filled as well, so it could not be removed as an empty folder to make room for the new icon.
    fs::create_directories(pack / "icon.png" / "inside");
    writeFile(pack / "icon.png" / "inside" / "x", "");
    EXPECT_FALSE(model.save(kIcon));
    // The data file could have been written, yet it keeps its old text: either the whole set of
    // files is replaced or none of it.
    EXPECT_EQ(contentsOf(pack / "data.json"), data);
    EXPECT_EQ(entriesOf(pack), before) << "no temporary file is left";
    fs::remove_all(pack / "icon.png");

    // A full disk in the middle of a new pack: the pack goes whole.
    ::signal(SIGXFSZ, SIG_IGN);
    // The limit applies to the size of each file the process writes. Going past it raises SIGXFSZ,
    // which ends the process by default; with the signal ignored, the write fails with an error
    // the model can handle.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
    // again afterwards.
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Twice the limit of 4096 bytes, so the icon cannot be written in full.
    const std::string hugeIcon(8192, 'x');
    const std::string id = model.saveAsNewUserAmp("Big", hugeIcon);
    const bool stored = model.saveWithData(parseJson(kData), parseJson("{}"), parseJson(kTemplate), "", "",
                                           hugeIcon, "");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, SIG_DFL);
    // Checked after the limit and the signal are back, because both apply to the whole process,
    // including what the test framework writes.
    EXPECT_EQ(id, "");
    EXPECT_FALSE(stored);
    EXPECT_EQ(entriesOf(this->userFolder()), (Strings{"KEPT"}));

    // A plain file where the user folder must be made.
    fs::remove_all(this->userFolder());
    // With a plain file under this name, the folder cannot be created. Each way of writing has to
    // report that, and the file must stay.
    writeFile(this->userFolder(), "not a folder");
    EXPECT_EQ(model.saveAsNewUserAmp("N", kIcon), "");
    EXPECT_FALSE(model.save(kIcon));
    EXPECT_FALSE(model.saveWithData(parseJson(kData), parseJson("{}"), parseJson(kTemplate), "", "", kIcon, ""));
    EXPECT_TRUE(fs::is_regular_file(this->userFolder()));
}

TYPED_TEST(PackModels, SaveWithDataStoresADownloadUnderANewId) {
    using Kind = TypeParam;
    auto& model = *this->model;
    model.loadWithPack(this->userPack("SHOWN", "Shown").string());
    // The id belongs to someone else's pack and must be replaced; the other members, including one
    // the model does not use itself, must survive.
    const Json::Value meta = parseJson(R"({"id": "theirs", "displayName": "Got", "version": "1.2", "author": "x"})");
    // After the three JSON parts come the background's address, the marker name, the icon bytes
    // and the background bytes.
    ASSERT_TRUE(model.saveWithData(parseJson(kData), meta, parseJson(kTemplate), "", "com.quorzen.zorvamp.download",
                                   kIcon, "background bytes"));
    Strings packs = entriesOf(this->userFolder());
    ASSERT_EQ(packs.size(), 2u);
    // The call returns just true or false, so the new id is found as the folder that is not
    // "SHOWN". A generated id may sort before or after it.
    const std::string id = packs[0] == "SHOWN" ? packs[1] : packs[0];
    const fs::path pack = this->userFolder() / id;
    EXPECT_EQ(entriesOf(pack), (Strings{"background.png", "com.quorzen.zorvamp.download", "data.json", "icon.png",
                                        "meta.json", "template.json"}));
    Json::Value stored = meta;
    stored["id"] = id;
    EXPECT_EQ(this->metaOf(pack), stored);
    // The data is stored as received: "selected" is still "true" here, although loading such a
    // pack clears it.
    EXPECT_EQ(parseJson(contentsOf(pack / "data.json")), parseJson(kData));
    EXPECT_EQ(contentsOf(pack / "background.png"), "background bytes");
    EXPECT_EQ(contentsOf(pack / "icon.png"), kIcon);
    EXPECT_EQ(contentsOf(pack / "com.quorzen.zorvamp.download"), "\n");
    EXPECT_EQ(model.getString("ampId"), "SHOWN");
    EXPECT_TRUE(this->log.contains("-->\t" + std::string(Kind::name) + "::saveWithData"));
    // The background length logged is 0 although 16 bytes of background are passed as the last
    // argument; the 13 is the size of the icon.
    EXPECT_TRUE(this->log.contains("Preset ID= " + id + ", background.length= 0, smallIconData.length= 13"));
    EXPECT_TRUE(this->log.contains("icon.png: std::istringstream.size()= 13"));
    EXPECT_TRUE(this->log.contains("icon.png: std::ofstream.size()= 13"));

    // Neither background nor address, and no icon.
    this->log.clear();
    // An empty icon is logged as a failed write but does not undo the pack, so the call still
    // succeeds and a third folder appears.
    EXPECT_TRUE(model.saveWithData(parseJson(kData), meta, parseJson(kTemplate), "", "", "", ""));
    EXPECT_TRUE(this->log.contains("no user-imported background image"));
    EXPECT_TRUE(this->log.contains("*** fail to write icon.png"));
    EXPECT_EQ(entriesOf(this->userFolder()).size(), 3u);

    // Parts that are not JSON objects, or a marker that is no plain name.
    const struct {
        const char* data;
        const char* meta;
        const char* templateJson;
        const char* marker;
    } refused[] = {
        {"[1]", "{}", "{}", ""}, {"{}", "\"text\"", "{}", ""}, {"{}", "{}", "null", ""}, {"{}", "{}", "{}", "../up"}};
    // Each row spoils one argument and leaves the others acceptable, so each check has to refuse
    // by itself.
    for (const auto& row : refused) {
        this->log.clear();
        EXPECT_FALSE(model.saveWithData(parseJson(row.data), parseJson(row.meta), parseJson(row.templateJson), "",
                                        row.marker, kIcon, ""));
        EXPECT_TRUE(this->log.contains("nothing is stored"));
    }
    // Taken from a new pack, "../up" would land in this folder, where it would raise the count.
    // The next line looks one level higher.
    EXPECT_EQ(entriesOf(this->userFolder()).size(), 3u);
    EXPECT_FALSE(fs::exists(this->userFolder().parent_path() / "up"));
}

TYPED_TEST(PackModels, TheBackgroundDownloadTakesOnlyAWholeWebAnswer) {
    // Large enough that the answer has to be put together from many reads, so a picture cut short
    // would differ.
    const std::string picture = LoopbackHttpServer::generatedBody(300000);
    LoopbackHttpServer server({
        LoopbackRoute{.path = "/bg.png", .size = picture.size()},
        LoopbackRoute{.path = "/missing.png", .status = 404, .body = "<html>not here</html>"},
        LoopbackRoute{.path = "/reset.png", .reset = true},
        LoopbackRoute{.path = "/stall.png", .stall = true},
        LoopbackRoute{.path = "/to-file.png", .redirect = "file:///etc/hostname"},
    });
    // Keeps the wait for the stalled route to a few seconds.
    setBackgroundDownloadTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)});
    auto& model = *this->model;
    // Stores a pack and returns the one folder that was not there before. It expects success each
    // time, because a background that cannot be fetched does not make the store fail.
    const auto store = [&](const std::string& url) {
        const Strings before = entriesOf(this->userFolder());
        EXPECT_TRUE(model.saveWithData(parseJson(kData), parseJson("{}"), parseJson(kTemplate), url,
                                       "com.quorzen.zorvamp.download", kIcon, ""));
        for (const std::string& id : entriesOf(this->userFolder()))
            if (std::find(before.begin(), before.end(), id) == before.end())
                return this->userFolder() / id;
        ADD_FAILURE() << "no pack stored";
        return fs::path();
    };

    const fs::path got = store(server.url("/bg.png"));
    EXPECT_EQ(contentsOf(got / "background.png"), picture);

    // In turn: an error status with a body, a broken connection, no answer in time, a web address
    // that redirects to a local file, and two addresses that are not web addresses at all. The
    // body of the error page must not end up as the picture.
    for (const std::string& url : {server.url("/missing.png"), server.url("/reset.png"), server.url("/stall.png"),
                                  server.url("/to-file.png"), std::string("file:///etc/hostname"),
                                  std::string("ftp://127.0.0.1/bg.png")}) {
        SCOPED_TRACE(url);
        this->log.clear();
        const fs::path pack = store(url);
        EXPECT_TRUE(this->log.contains("[Download preset]: failed to download background.png"));
        EXPECT_EQ(entriesOf(pack), (Strings{"com.quorzen.zorvamp.download", "data.json", "icon.png", "meta.json",
                                            "template.json"}))
            << "no background, no partial file";
    }
    // The setting is not part of the model and would stay in force for later tests.
    setBackgroundDownloadTimeouts({});
    // The refused addresses never reached the server.
    EXPECT_EQ(server.requests().size(), 5u) << "the two web answers, the reset, the stall and the redirect";
}

TYPED_TEST(PackModels, RenameKeepsEveryOtherMetaMember) {
    auto& model = *this->model;
    const fs::path pack = writePack(this->userFolder() / "R",
                                    R"({"id": "R", "displayName": "Old", "version": "1.0", "description": "d",
                                        "author": "someone"})");
    model.loadById("R");
    ASSERT_TRUE(model.renamePack("M"));
    EXPECT_EQ(this->metaOf(pack), parseJson(R"({"id": "R", "displayName": "M", "version": "1.0", "description": "d",
                                                "author": "someone"})"));
    // Renaming changes the file alone; the model shows the new name after its next load.
    EXPECT_EQ(model.getString("ampName"), "Old");

    writeFile(pack / "meta.json", "{ broken");
    ASSERT_TRUE(model.renamePack("M2"));
    // Nothing can be kept from text that does not parse, so a new object is written with the id
    // the model holds and the new name.
    EXPECT_EQ(this->metaOf(pack), parseJson(R"({"id": "R", "displayName": "M2"})"));

    fs::remove(pack / "meta.json");
    // The content keeps this from being an empty folder that could be replaced by the new file.
    fs::create_directories(pack / "meta.json" / "inside");
    EXPECT_FALSE(model.renamePack("M3")) << "a folder where meta.json goes";
}

TYPED_TEST(PackModels, DeleteRemovesExactlyThePackFolder) {
    auto& model = *this->model;
    this->userPack("GONE");
    this->userPack("STAYS");
    // Lies next to the user folder, so a delete that reached one level too high would take it
    // along.
    writeFile(this->userFolder().parent_path() / "beside.txt", "x");
    model.loadById("GONE");
    EXPECT_TRUE(model.deletePack());
    EXPECT_EQ(entriesOf(this->userFolder()), (Strings{"STAYS"}));
    EXPECT_TRUE(fs::exists(this->userFolder().parent_path() / "beside.txt"));
    EXPECT_FALSE(model.deletePack()) << "gone already";

    // A pack without an id, or with one that is no plain name, never
    // deletes the list folder it would resolve to.
    writePack(TypeParam::factory() / "NOID", R"({"displayName": "No id"})");
    // Joined to the user folder, an absent id gives that folder itself, ".." gives its parent, and
    // "STAYS/.." goes in and out again to the user folder. The last one shows that looking for a
    // leading ".." is not enough.
    for (const char* meta : {R"({"displayName": "No id"})", R"({"id": "..", "displayName": "Up"})",
                             R"({"id": "STAYS/..", "displayName": "Up"})"}) {
        const fs::path odd = writePack(this->documents() / "odd", meta);
        model.loadWithPack(odd.string());
        EXPECT_FALSE(model.deletePack()) << meta;
    }
    EXPECT_TRUE(fs::exists(TypeParam::factory() / "NOID"));
    EXPECT_EQ(entriesOf(this->userFolder()), (Strings{"STAYS"}));
}

// --- controls -------------------------------------------------------------------------------

TYPED_TEST(PackModels, ControlsReadAndWriteTheirBlocksParameter) {
    using Kind = TypeParam;
    auto& model = *this->model;
    model.loadWithPack(this->userPack("C").string());
    SigPathModel& path = *model.getSigPath();
    // The path keeps the order of the file, which lists "b" before "a".
    BlockModel& b = *path.getBlockAt(0);
    BlockModel& a = *path.getBlockAt(1);
    ASSERT_EQ(b.getString("id"), "b");

    // Used below as the first index past the end, with -1 as the one before the start.
    const int count = model.getControlCount();
    // A value of 0 has two meanings here, which the text tells apart: index 1 finds no block and
    // has no text, while index 3 reads parameter 0, whose value is 0, and has one. For the amp
    // model "a,b" names no block; the pedal model splits the list and reads 0.5 from "a".
    const struct {
        int index;
        float value;   // what it reads
        bool text;     // it has a parameter text
    } rows[] = {
        {-1, 0.0f, false},
        {count, 0.0f, false},
        {0, 0.25f, true},                             // "b" / "2"
        {1, 0.0f, false},                             // "nothing"
        {2, Kind::isPedal ? 0.5f : 0.0f, Kind::isPedal},  // "a,b": the first listed block on the path
        {3, 0.0f, true},                              // "abc" reads as parameter 0
        {4, 0.25f, true},                             // "2x" as 2
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_FLOAT_EQ(model.getControlValue(row.index), row.value);
        EXPECT_EQ(model.getControlText(row.index).empty(), !row.text);
    }
    // The text is on another scale than the value: 0.25 is shown as 2.5.
    EXPECT_EQ(model.getControlText(0), "2.5");

    // Writes: nothing for the rejected ones; the block's listeners hear of
    // a set.
    Recorder heard;
    b.onChange("#2", listenerId, heard.callback());
    // Index 1 is within range but its block does not exist, so it is dropped just like an index
    // out of range.
    for (int index : {-1, count, 1})
        model.setControlValue(index, 0.9f);
    EXPECT_TRUE(heard.seen.empty());
    model.setControlValue(0, 0.6f);
    EXPECT_FLOAT_EQ(b.getParamValue(2), 0.6f);
    EXPECT_EQ(heard.seen.size(), 1u);
    // The pedal model now moves both blocks to 0.8. The amp model finds no block, so "a" keeps 0.5
    // from the file and "b" the 0.6 written just before.
    model.setControlValue(2, 0.8f);
    EXPECT_FLOAT_EQ(a.getParamValue(2), Kind::isPedal ? 0.8f : 0.5f);
    EXPECT_FLOAT_EQ(b.getParamValue(2), Kind::isPedal ? 0.8f : 0.6f) << "a pedal sets every listed block";
    // Control 5 has the parameter "-1". The write changes nothing, and reading it gives 0.
    model.setControlValue(5, 0.1f);
    EXPECT_FLOAT_EQ(b.getParamValue(2), Kind::isPedal ? 0.8f : 0.6f) << "a negative parameter is refused";
    EXPECT_FLOAT_EQ(model.getControlValue(5), 0.0f);
}

// --- helpers and pictures -------------------------------------------------------------------

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
    // One, two and three bytes cover the three paddings. The last row produces "/", which the URL
    // form of the alphabet replaces by "_", so it fixes which alphabet is used.
    const struct {
        std::string bytes;
        const char* text;
    } rows[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xff\xfe", "//4="}};
    for (const auto& row : rows)
        EXPECT_EQ(base64Encode(row.bytes.data(), row.bytes.size()), row.text);

    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    // Divided by three, these lengths leave 2, 0 and 1, so each padding is also tried on long
    // input that holds nearly all byte values. JUCE decodes it, as a check independent of the
    // encoder.
    for (size_t length : {size_t{254}, size_t{255}, size_t{256}}) {
        juce::MemoryOutputStream decoded;
        ASSERT_TRUE(juce::Base64::convertFromBase64(decoded, base64Encode(all.data(), length).c_str()));
        EXPECT_EQ(std::string(static_cast<const char*>(decoded.getData()), decoded.getDataSize()),
                  all.substr(0, length));
    }
}

TYPED_TEST(PackModels, TheIconIsADataUrlOfItsBytes) {
    const fs::path pack = this->userPack("I");
    EXPECT_EQ(this->model->getIconDataUrl(pack.string()), dataUrl(kIcon));
    EXPECT_EQ(this->model->getIconDataUrlForId("I"), dataUrl(kIcon));
    fs::remove(pack / "icon.png");
    // Without an icon file the result is an empty text and not a bare prefix, which would be a
    // data URL without content.
    EXPECT_EQ(this->model->getIconDataUrl(pack.string()), "");
}

TYPED_TEST(PackModels, TheCabinetValueComesFromTheLoaderOrTheCabinetInFloat) {
    const struct {
        const char* blocks;
        int value;
    } rows[] = {
        {R"([{"id": "zorv.cab", "params": [{"id": 0, "value": 0.0125}]}, {"id": "zorv.IRLoader"}])", -1},
        {R"([{"id": "zorv.cab", "params": [{"id": 0, "value": 0.0125}]}])", 12},
        {R"([{"id": "zorv.cab", "params": [{"id": 0, "value": 0.010}]}])", 10},
        {R"([{"id": "zorv.cab", "params": [{"id": 0, "value": 0.009}]}])", 9},
        {R"([{"id": "zorv.cab", "params": [{"id": 0, "value": 0.005}]}])", 5},
        {R"([{"id": "zorv.cab", "params": [{"id": 0, "value": 0.011}]}])", 11},
        {R"([{"id": "zorv.preamp"}])", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.blocks);
        // Fills the path directly without a pack, so the value depends on the blocks alone.
        this->model->getSigPath()->fromJson(parseJson(std::string(R"({"blocks": {"items": )") + row.blocks + "}}"));
        EXPECT_EQ(this->model->cabinetValue(), row.value);
        this->composer.calls.clear();
        // Called for its effect on the composer: the full picture must be given the same cabinet
        // value.
        this->model->getFullImageDataUrl();
        ASSERT_EQ(this->composer.calls.size(), 1u);
        EXPECT_EQ(this->composer.calls[0].cabinet, row.value);
    }
}

TYPED_TEST(PackModels, PicturesPassThePanelAndNameThroughTheComposer) {
    using Kind = TypeParam;
    auto& model = *this->model;
    const fs::path pack = this->userPack("PIC", "Picture");
    writeFile(pack / "background.png", "bg");
    model.loadById("PIC");
    const Json::Value panel = model.getControlPanel()->toJson();
    const std::string background = (pack / "background.png").string();
    const std::string drawn = dataUrl(this->composer.bytes);

    EXPECT_EQ(model.getImageDataUrl(), drawn);
    EXPECT_EQ(model.getFullImageDataUrl(), drawn);
    // A copy, because the calls further down add to the composer's own list.
    std::vector<RecordingComposer::Call> calls = this->composer.calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, Kind::isPedal ? "composePedalImage" : "composeAmpImage");
    EXPECT_EQ(calls[0].panel, panel);
    // The small pedal picture gets an empty background although the pack has one; the full picture
    // gets the path of the file.
    EXPECT_EQ(calls[0].texts, Kind::isPedal ? Strings({"Picture", ""}) : Strings({"Picture"}));
    EXPECT_EQ(calls[1].operation, Kind::isPedal ? "composePedalShareImage" : "composeAmpShareImage");
    EXPECT_EQ(calls[1].panel, panel);
    EXPECT_EQ(calls[1].texts, (Strings{"Picture", background}));
    // The test data has neither a cabinet nor a loader block.
    EXPECT_EQ(calls[1].cabinet, 0);

    // A composer that fails, or draws nothing, gives no picture.
    this->composer.answer = false;
    // The composer still writes its bytes here, so the model has to go by the answer. Below it is
    // the other way round: the answer is true, but the stream stays empty.
    EXPECT_EQ(model.getImageDataUrl(), "");
    this->composer.answer = true;
    this->composer.bytes.clear();
    EXPECT_EQ(model.getFullImageDataUrl(), "");
    setPictureComposer(nullptr);
    EXPECT_EQ(model.getImageDataUrl(), "") << "the default draws nothing";
}

// --- the pedal's own -----------------------------------------------------------------------

using PedalModels = PackModels<PedalKind>;

TEST_F(PedalModels, TheMaskPictureTakesThePanelAndTheBackground) {
    const fs::path pack = userPack("MASK");
    writeFile(pack / "background.png", "bg");
    model->loadById("MASK");
    EXPECT_EQ(model->getPanelImageDataUrl(), dataUrl(composer.bytes));
    ASSERT_EQ(composer.calls.size(), 1u);
    EXPECT_EQ(composer.calls[0].operation, "composePedalMaskImage");
    EXPECT_EQ(composer.calls[0].panel, model->getControlPanel()->toJson());
    // The mask call is given the background path alone and no pack name, unlike the other pedal
    // pictures.
    EXPECT_EQ(composer.calls[0].texts, (Strings{(pack / "background.png").string()}));
}

TEST_F(PedalModels, DeleteTakesAGroupedPackButNothingOutsideTheLists) {
    const fs::path grouped = writePack(userFolder() / "custom" / "G", metaText("G", "Grouped", "1.0"));
    const fs::path outside = writePack(documents() / "outside" / "O", metaText("O", "Outside", "1.0"));
    // Neither pack lies directly in a list folder, so loading by id depends on this cache of ids
    // and folders.
    setPedalPackFolderCache({{"G", grouped.string()}, {"O", outside.string()}});
    model->loadById("G");
    EXPECT_TRUE(model->deletePack());
    EXPECT_FALSE(fs::exists(grouped));
    // Just the pack goes; the group folder above it stays, even though it is now empty.
    EXPECT_TRUE(fs::exists(userFolder() / "custom"));
    model->loadById("O");
    // The load succeeds through the cache, yet the folder is under none of the lists. Being found
    // by id is therefore not enough for a pack to be deleted.
    EXPECT_FALSE(model->deletePack());
    EXPECT_TRUE(fs::exists(outside));
}

}  // namespace
