/*
 * Checks the amp and pedal panel models from their defaults, through reading JSON, to the JSON
 * they write back. In most tests a panel reads one of the samples or a small inline text, and then
 * its "elements" collection, its members and the output of toJson are compared with expected
 * values. The two panels differ mainly in a control's "indexID": the amp panel keeps it as text,
 * while the pedal panel holds a list as comma-joined text and writes it back as a list. Reads and
 * resets put a new collection in place, so the helpers fetch the current one on each call.
 */
#include "import/zorv_integration/SigPath/PanelModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "import/zorv_integration/SigPath/ControlModel.h"
#include "import/zorv_integration/SigPath/DistPanelModel.h"
#include "tests/import/QzModel/TestModels.h"

using zorv::test::parseJson;
using zorv::test::Recorder;

namespace {
// Only the address matters: it identifies this file's listener in the onChange calls.
const char kListener = 'l';
const void* const id = &kListener;

// The member names and types of a model's defaults.
std::vector<std::pair<std::string, QzVariant::Type>> memberTypes(const QzModel& model) {
    // The pairs come out in the order defaults() iterates, and the expected lists are compared in
    // that order too. Names beginning with a capital therefore stand first, as "Box" does before
    // "elements".
    std::vector<std::pair<std::string, QzVariant::Type>> out;
    for (const auto& [key, value] : model.defaults())
        out.emplace_back(key, value->type);
    return out;
}

// The reference is good only while the panel holds this collection, so take it again after a reset
// or a read. Throwing on null fails the running test with a message instead of crashing the whole
// program.
QzCollection& elementsOf(QzModel& panel) {
    QzCollection* elements = panelElements(panel);
    if (elements == nullptr)
        throw std::runtime_error("the panel holds no elements collection");
    return *elements;
}

// An amp panel or a pedal panel.
std::unique_ptr<QzModel> makePanel(bool amp) {
    // Returned as the base type so that one loop can put both panels through the same checks.
    if (amp)
        return makeModel<PanelModel>();
    return makeModel<DistPanelModel>();
}

// The result is dereferenced unchecked, so the index must name an item that holds a model. Callers
// assert the collection's size first.
QzModel& controlAt(QzModel& panel, int32_t index) {
    return *variantToModel(elementsOf(panel).collectionItemAt(index));
}

// Gives each default member of the amp panel and of its controls a value, which the round trip
// needs to compare whole documents. The "4,5" is a single text here, not a list.
const char kAmpPanel[] = R"({
    "templateId": "t1", "panel": "p.png", "corner": "c.png", "cover": "cv.png",
    "case_material": "tolex", "handler": "h.png", "brand": "b.png",
    "elements": {"items": [
        {"type": "knob", "paramID": "gain", "indexID": "0", "res": "k.png", "position": "10,20"},
        {"type": "switch", "paramID": "bright", "indexID": "4,5", "res": "s.png", "position": "30,20"}]}})";

// The pedal counterpart, complete in the same way. Its index lists hold texts rather than numbers,
// because they are written back as texts and would otherwise not compare equal.
const char kPedalPanel[] = R"({
    "templateId": "t2", "showsKnobs": 1, "font-family": "Sans", "Texture": "metal", "Box": "box.png",
    "panelStyle": "dark", "Control": "ctl.png",
    "elements": {"items": [
        {"type": "knob", "paramID": "drive", "indexID": ["3", "4"], "res": "k.png", "position": "1"},
        {"type": "knob", "paramID": "level", "indexID": ["7"], "res": "k.png", "position": "2"}]}})";
}  // namespace

TEST(PanelModels, DefaultsAndClassNames) {
    using T = QzVariant::Type;
    auto control = makeModel<ControlModel>();
    EXPECT_EQ(control->className(), "ControlModel");
    EXPECT_EQ(memberTypes(*control), (std::vector<std::pair<std::string, T>>{
                                         {"indexID", T::String}, {"paramID", T::String}, {"position", T::String},
                                         {"res", T::String}, {"type", T::String}}));

    auto amp = makeModel<PanelModel>();
    EXPECT_EQ(amp->className(), "PanelModel");
    EXPECT_EQ(memberTypes(*amp), (std::vector<std::pair<std::string, T>>{
                                     {"brand", T::String}, {"case_material", T::String}, {"corner", T::String},
                                     {"cover", T::String}, {"elements", T::Model}, {"handler", T::String},
                                     {"panel", T::String}, {"templateId", T::String}}));

    auto pedal = makeModel<DistPanelModel>();
    EXPECT_EQ(pedal->className(), "DistPanelModel");
    EXPECT_EQ(memberTypes(*pedal), (std::vector<std::pair<std::string, T>>{
                                       {"Box", T::String}, {"Control", T::String}, {"Texture", T::String},
                                       {"elements", T::Model}, {"font-family", T::String}, {"panelStyle", T::String},
                                       {"showsKnobs", T::Int}, {"templateId", T::String}}));

    // The casts give the three pointers one common type, without which the braced list could not
    // be deduced.
    for (QzModel* model : {static_cast<QzModel*>(control.get()), static_cast<QzModel*>(amp.get()),
                           static_cast<QzModel*>(pedal.get())}) {
        for (const auto& [key, value] : model->defaults()) {
            // Skips "elements", which is a model, and "showsKnobs", an integer that is checked
            // after the loop.
            if (value->type == QzVariant::String) {
                EXPECT_EQ(model->getString(key), "") << key;
            }
        }
    }
    EXPECT_EQ(pedal->getInt("showsKnobs"), 0);
}

TEST(PanelModels, EachResetMakesANewEmptyElementsCollection) {
    for (const bool amp : {true, false}) {
        std::unique_ptr<QzModel> panel = makePanel(amp);
        SCOPED_TRACE(panel->className());
        EXPECT_EQ(elementsOf(*panel).collectionSize(), 0);
        panel->fromJson(parseJson(amp ? kAmpPanel : kPedalPanel));
        const QzVariantPtr read = panel->get("elements");  // held, so its address stays its own
        // Two controls must be present first, or the zero after the reset would prove nothing.
        ASSERT_EQ(elementsOf(*panel).collectionSize(), 2);
        panel->reset();
        EXPECT_NE(&elementsOf(*panel), variantToModel(read));
        EXPECT_EQ(elementsOf(*panel).collectionSize(), 0);
    }
}

TEST(PanelModels, ControlFactories) {
    const Json::Value item = parseJson(R"({"type": "knob", "indexID": "9"})");
    PanelControlFactory amp;
    std::unique_ptr<QzModel> plain = amp.createItem(item);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->className(), "ControlModel");
    // The item names a type and an index, yet the control still equals a fresh one: filling it is
    // left to the read that follows creation.
    EXPECT_EQ(plain->toJson(), makeModel<ControlModel>()->toJson()) << "reads nothing itself";

    DistPanelControlFactory pedal;
    struct Case {
        const char* item;
        const char* held;
    };
    // A list is joined with commas, one part for each entry. In the last case eight entries give
    // seven commas: "a", "4", "-2" and "2.500000", then four empty parts for null, true, the array
    // and the object.
    const Case cases[] = {
        {R"({"indexID": ["3", "4"]})", "3,4"},
        {R"({"indexID": []})", ""},
        {R"({})", ""},
        {R"({"indexID": "7"})", ""},  // a text is left to the control's own read
        // Numbers as a String member reads them; anything else an empty part.
        {R"({"indexID": ["a", 4, -2, 2.5, null, true, [1], {"b": 1}]})", "a,4,-2,2.500000,,,,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        std::unique_ptr<QzModel> control = pedal.createItem(parseJson(c.item));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->className(), "ControlModel");
        EXPECT_EQ(control->getString("indexID"), c.held);
        EXPECT_EQ(control->getString("type"), "");
    }
}

TEST(PanelModels, PedalIndexListsReadAndWrittenBack) {
    struct Case {
        const char* json;  // the control's "indexID" member, or "" for none
        const char* held;
        const char* written;
    };
    // Writing splits the held text at its commas. Empty parts at the start or in the middle
    // survive, but one at the end is dropped, so "a," becomes ["a"] while ",a" becomes ["", "a"].
    // Numbers come back as texts, so such a list does not return in its first form.
    const Case cases[] = {
        {R"(["3", "4"])", "3,4", R"(["3", "4"])"},
        {R"("7")", "7", R"(["7"])"},
        {"", "", "[]"},
        {"[]", "", "[]"},
        {R"("a,,b")", "a,,b", R"(["a", "", "b"])"},
        {R"("a,")", "a,", R"(["a"])"},
        {R"(",a")", ",a", R"(["", "a"])"},
        {"[12, 2.5]", "12,2.500000", R"(["12", "2.500000"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The fragment starts with a comma because it follows the "type" member. An empty case
        // adds no member at all, which is a different input from an empty list.
        const std::string member = *c.json ? std::string(R"(, "indexID": )") + c.json : std::string();
        auto panel = makeModel<DistPanelModel>();
        panel->fromJson(parseJson(R"({"elements": {"items": [{"type": "knob")" + member + "}]}}"));
        ASSERT_EQ(elementsOf(*panel).collectionSize(), 1);
        // For a list, the text joined by the factory has to survive the control's own read; for a
        // plain text, that read supplies the value.
        EXPECT_EQ(controlAt(*panel, 0).getString("indexID"), c.held);
        EXPECT_EQ(panel->toJson()["elements"]["items"][0]["indexID"], parseJson(c.written));
    }
}

TEST(PanelModels, AmpControlsKeepTheirIndexText) {
    auto panel = makeModel<PanelModel>();
    panel->fromJson(parseJson(R"({"elements": {"items": [{"indexID": "4,5"}, {"indexID": ["6"]}, {"indexID": 3}]}})"));
    ASSERT_EQ(elementsOf(*panel).collectionSize(), 3);
    EXPECT_EQ(controlAt(*panel, 0).getString("indexID"), "4,5");
    EXPECT_EQ(controlAt(*panel, 1).getString("indexID"), "") << "an array is no text";
    EXPECT_EQ(controlAt(*panel, 2).getString("indexID"), "3");
    const Json::Value items = panel->toJson()["elements"]["items"];
    EXPECT_EQ(items[0]["indexID"], Json::Value("4,5"));
    // The number 3 was read into a String member, so it is written as text.
    EXPECT_EQ(items[2]["indexID"], Json::Value("3"));
}

TEST(PanelModels, ReadingReplacesTheControlsAndKeepsMissingTexts) {
    auto panel = makeModel<DistPanelModel>();
    Recorder recorder;
    // Both listeners share one recorder, so it keeps the order of events across the two members.
    panel->onChange("elements", id, recorder.callback());
    panel->onChange("templateId", id, recorder.callback());
    panel->fromJson(parseJson(kPedalPanel));
    panel->fromJson(parseJson(kPedalPanel));
    EXPECT_EQ(elementsOf(*panel).collectionSize(), 2) << "replaced, not added to";
    EXPECT_EQ(panel->getInt("showsKnobs"), 1);

    // No "elements", no "showsKnobs", no texts.
    const QzVariantPtr before = panel->get("elements");
    panel->fromJson(parseJson("{}"));
    // The variant in "before" keeps the earlier collection alive, so the new one cannot reuse its
    // address and pass for the old.
    EXPECT_NE(&elementsOf(*panel), variantToModel(before));
    EXPECT_EQ(elementsOf(*panel).collectionSize(), 0);
    EXPECT_EQ(elementsOf(*panel).factory(), nullptr) << "the read's factory is gone";
    EXPECT_EQ(panel->getInt("showsKnobs"), 0);
    EXPECT_EQ(panel->getString("templateId"), "t2");
    EXPECT_EQ(panel->getString("font-family"), "Sans");

    std::vector<std::string> names;
    for (const auto& event : recorder.seen)
        names.push_back(event.name);
    // Each full read reports "elements" and then "templateId", even the second one, which brings
    // the same text again. The empty object replaces only the collection among the watched
    // members, which adds the fifth event.
    EXPECT_EQ(names, (std::vector<std::string>{"change:elements", "change:templateId", "change:elements",
                                               "change:templateId", "change:elements"}));
}

TEST(PanelModels, AnythingButAnObjectChangesNothing) {
    auto panel = makeModel<PanelModel>();
    panel->fromJson(parseJson(kAmpPanel));
    const Json::Value before = panel->toJson();
    const QzCollection* elements = &elementsOf(*panel);
    Recorder recorder;
    panel->onChange("elements", id, recorder.callback());
    for (const char* text : {"[]", "null", R"("panel")", "3"})
        panel->fromJson(parseJson(text));
    EXPECT_EQ(panel->toJson(), before);
    // Equal JSON could also come from a rebuilt collection with the same controls; the unchanged
    // address and the silent recorder rule that out.
    EXPECT_EQ(&elementsOf(*panel), elements);
    EXPECT_TRUE(recorder.seen.empty());

    // A malformed "elements" gives no controls; the texts are still read.
    panel->fromJson(parseJson(R"({"elements": {"items": {"type": "knob"}}, "brand": "x"})"));
    // "items" is an object here instead of an array. The two controls from the earlier read are
    // gone all the same, so a malformed value replaces the collection rather than leaving it
    // alone.
    EXPECT_EQ(elementsOf(*panel).collectionSize(), 0);
    EXPECT_EQ(panel->getString("brand"), "x");
}

TEST(PanelModels, AFailedControlReadLeavesThePanelAsItWas) {
    // Stands in for a control that cannot be made, so that the read breaks off midway.
    class Failing : public QzCollection::ItemFactory {
    public:
        std::unique_ptr<QzModel> createItem(const Json::Value&) override { throw std::runtime_error("no control"); }
    };
    auto panel = makeModel<PanelModel>();
    panel->fromJson(parseJson(kAmpPanel));
    const Json::Value before = panel->toJson();
    Failing failing;
    // Calls readPanelJson directly because it accepts a factory. The single empty item is what
    // brings createItem into play.
    EXPECT_THROW(readPanelJson(*panel, parseJson(R"({"brand": "y", "elements": {"items": [{}]}})"), failing),
                 std::runtime_error);
    // The JSON also held a new "brand". It would show up here if texts were stored before the
    // controls had been read successfully.
    EXPECT_EQ(panel->toJson(), before);
}

TEST(PanelModels, BothPanelsRoundTrip) {
    for (const bool amp : {true, false}) {
        const char* text = amp ? kAmpPanel : kPedalPanel;
        std::unique_ptr<QzModel> first = makePanel(amp);
        std::unique_ptr<QzModel> second = makePanel(amp);
        SCOPED_TRACE(first->className());
        first->fromJson(parseJson(text));
        const Json::Value written = first->toJson();
        EXPECT_EQ(written, parseJson(text)) << "every member written as it was read";
        // Feeding the output to a second panel shows that it is valid input and that another pass
        // changes nothing.
        second->fromJson(written);
        EXPECT_EQ(second->toJson(), written);
        EXPECT_EQ(written["elements"]["items"][0].getMemberNames(),
                  (std::vector<std::string>{"indexID", "paramID", "position", "res", "type"}));
    }
}

TEST(PanelModels, PedalIndexListsPairWithTheControlsWritten) {
    auto panel = makeModel<DistPanelModel>();
    // This reference stays good to the end, since the panel is neither read nor reset below.
    QzCollection& controls = elementsOf(*panel);
    auto first = makeModel<ControlModel>();
    first->set("indexID", makeStringVariant("1,2"));
    auto second = makeModel<ControlModel>();
    second->set("indexID", makeStringVariant("3"));
    controls.append(nullptr);
    controls.append(makeModelVariant(std::move(first)));
    controls.append(makeStringVariant("not a control"));
    controls.append(makeModelVariant(std::move(second)));
    const Json::Value items = panel->toJson()["elements"]["items"];
    // Four items were appended but the null one is not written, so later items move down by one.
    // The second control sits at index 3 in the collection and at 2 in the output; pairing lists
    // by collection index would give it the wrong one.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["indexID"], parseJson(R"(["1", "2"])"));
    EXPECT_EQ(items[1], Json::Value("not a control"));
    EXPECT_EQ(items[2]["indexID"], parseJson(R"(["3"])"));
}
