#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/WideText.h"
#include "import/vesk_integration/AudioProcessor/CFx.h"
#include "import/vesk_integration/AudioProcessor/FxCategory.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptorManager.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::LogCapture;

namespace {

// Every category as "Name(kind)[id,id]", in the map's order.
std::string describe(const FxDescriptorManager& manager) {
    std::string text;
    for (const auto& [key, category] : manager.categories()) {
        if (!text.empty())
            text += " ";
        text += DSPLib::wideToUtf8(category->getName()) + "(" + std::to_string(category->getKind()) + ")[";
        bool first = true;
        for (const IFxDescriptor* d : category->getDescriptors()) {
            text += (first ? "" : ",") + DSPLib::wideToUtf8(d->getId());
            first = false;
        }
        text += "]";
    }
    return text;
}

// A root manager with plain descriptors A, Dummy and Zed registered and bound.
struct Registered {
    Registered() {
        for (FxDescriptor* d : {&a, &dummy, &zed}) {
            manager.registerFxDescriptor(d);
            d->setProvider(&manager);
        }
    }
    FxDescriptor a{L"A"}, dummy{L"Dummy"}, zed{L"Zed"};
    FxDescriptorManager manager;
};

}  // namespace

TEST(FxDescriptor, NamesItsKindAndAsksItsProviderForTheCategory) {
    FxDescriptor plain(L"Dummy");
    EXPECT_EQ(plain.getTypeName(), L"Dummy");
    EXPECT_EQ(plain.getCategory(), nullptr);

    Registered r;
    EXPECT_EQ(r.dummy.getCategory(), nullptr);
    ASSERT_TRUE(r.manager.loadFxDescriptors(R"({"Dummy": {"Category": "Utility"}})"));
    ASSERT_NE(r.dummy.getCategory(), nullptr);
    EXPECT_EQ(r.dummy.getCategory()->getName(), L"Utility");

    // Another kind of provider knows no categories.
    struct OtherProvider : IFxDescriptorProvider {
        IFxDescriptor* getDescriptor(const std::string&) const override { return nullptr; }
    } other;
    r.dummy.setProvider(&other);
    EXPECT_EQ(r.dummy.getCategory(), nullptr);
}

TEST(FxDescriptor, CreatesAStereoNodeOverTheEffectBeforeTheBang) {
    FxDescriptor alt(L"Dummy!alt");
    const std::unique_ptr<CFx> node = alt.createFx();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getDescriptor(), &alt);
    EXPECT_EQ(node->getName(), "Dummy!alt");
    EXPECT_FALSE(node->isActive());
    const auto* fx = dynamic_cast<DSPLib::MultiChannelFx*>(node->getEffect());
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getId(), "Dummy");
    EXPECT_EQ(fx->getChannelCount(), 2);
    EXPECT_EQ(node->getChannelMode(), 2);

    // An unknown effect reaches the caller; no node is made and nothing leaks
    // (the sanitizer build checks the latter).
    FxDescriptor unknown(L"NoSuchFx!x");
    try {
        (void)unknown.createFx();
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid fxid");
    }
}

TEST(FxCategory, KeepsInsertionOrderAndRemovesTheFirstEntryWithTheId) {
    FxDescriptor a(L"A"), b(L"B"), aAgain(L"A");
    FxCategory category(L"Drive");
    EXPECT_EQ(category.getKind(), 0);
    category.setKind(7);
    EXPECT_EQ(category.getKind(), 7);
    category.addDescriptor(&b);
    category.addDescriptor(&a);
    category.addDescriptor(&b);
    EXPECT_EQ(category.getDescriptors(), (std::vector<IFxDescriptor*>{&b, &a, &b}));

    EXPECT_TRUE(category.removeDescriptor(&aAgain));  // by id, not by pointer
    EXPECT_FALSE(category.removeDescriptor(&aAgain));
    EXPECT_TRUE(category.removeDescriptor(&b));
    EXPECT_EQ(category.getDescriptors(), (std::vector<IFxDescriptor*>{&b}));
    EXPECT_FALSE(category.removeDescriptor(nullptr));
}

TEST(FxDescriptorManager, RegistersByTheExactUtf8Id) {
    FxDescriptorManager manager;
    FxDescriptor first(L"Dummy"), second(L"Dummy"), lower(L"dummy"), accented(L"D\u00e9lai");
    manager.registerFxDescriptor(&first);
    manager.registerFxDescriptor(&second);
    manager.registerFxDescriptor(&accented);
    EXPECT_EQ(manager.getDescriptor("Dummy"), &second);
    EXPECT_EQ(manager.getDescriptor("dummy"), nullptr);
    manager.registerFxDescriptor(&lower);
    EXPECT_EQ(manager.getDescriptor("dummy"), &lower);
    EXPECT_EQ(manager.getDescriptor("Dummy"), &second);
    EXPECT_EQ(manager.getDescriptor("D\xC3\xA9lai"), &accented);
    EXPECT_EQ(manager.getDescriptor("NoSuchFx"), nullptr);
    EXPECT_EQ(manager.findCategoryByName("Utility"), nullptr);
    EXPECT_EQ(manager.findCategoryOf(&first), nullptr);
}

TEST(FxDescriptorManager, GearConfigurationAssignsRegisteredIdsToCategories) {
    struct Case {
        const char* what;
        std::string text;
        bool result;
        std::string categories;
    };
    const Case cases[] = {
        {"one member", R"({"Dummy": {"Category": "Utility"}})", true, "Utility(0)[Dummy]"},
        {"Amp is the amp kind", R"({"Dummy": {"Category": "Amp"}, "Zed": {"Category": "AMP"}})", true,
         "AMP(0)[Zed] Amp(1)[Dummy]"},
        {"a suffixed key", R"({"Dummy": {"Category": "U"}, "Dummy!2": {"Category": "U"}})", true,
         "U(0)[Dummy,Dummy]"},
        {"unregistered id", R"({"Nope": {"Category": "Y"}})", true, ""},
        {"a key that starts with !", R"({"!Dummy": {"Category": "Y"}})", true, ""},
        {"sorted member order", R"({"Zed": {"Category": "X"}, "A": {"Category": "X"}})", true, "X(0)[A,Zed]"},
        {"empty category", R"({"A": {"Category": "X"}, "Dummy": {"Category": ""}, "Zed": {"Category": "X"}})",
         false, "X(0)[A]"},
        {"member not an object", R"({"A": {"Category": "X"}, "Dummy": "X"})", false, "X(0)[A]"},
        {"category not a text", R"({"Dummy": {"Category": 3}})", false, ""},
        {"no category", R"({"Dummy": {"Other": "X"}})", false, ""},
        {"unregistered ids may lack one", R"({"Nope": 1, "Dummy": {"Category": "X"}})", true, "X(0)[Dummy]"},
        {"comments", "// gear\n{ /* the pass-through */ \"Dummy\": {\"Category\": \"Utility\"} }", true,
         "Utility(0)[Dummy]"},
        {"not json", "not json", false, ""},
        {"an array", R"([{"Dummy": {"Category": "X"}}])", false, ""},
        {"cut short", R"({"Dummy": {"Category": "X"})", false, ""},
        {"nested beyond the reader's limit", std::string(5000, '[') + std::string(5000, ']'), false, ""},
        {"up to the zero byte", std::string(R"({"Dummy": {"Category": "X"}})") + '\0' + "garbage{", true,
         "X(0)[Dummy]"},
        {"invalid UTF-8 in a name", "{\"Dummy\": {\"Category\": \"Dr\xFFve\"}}", true, "Dr\xEF\xBF\xBDve(0)[Dummy]"},
    };
    for (const Case& c : cases) {
        Registered r;
        LogCapture log;
        EXPECT_EQ(r.manager.loadFxDescriptors(c.text), c.result) << c.what;
        EXPECT_EQ(describe(r.manager), c.categories) << c.what;
        EXPECT_EQ(r.manager.children().size(), 1u) << c.what;
    }
}

TEST(FxDescriptorManager, AnEmptyCategoryThrowsFromTheParserAndIsCaughtByTheLoader) {
    const std::string text = R"({"A": {"Category": "X"}, "Dummy": {"Category": ""}, "Zed": {"Category": "X"}})";
    Registered direct;
    try {
        direct.manager.parseGearConfig(text);
        FAIL() << "no exception";
    } catch (int value) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(describe(direct.manager), "X(0)[A]");

    Registered loaded;
    LogCapture log;
    EXPECT_FALSE(loaded.manager.loadFxDescriptors(text));
    EXPECT_TRUE(log.contains("Gear configuration load aborted"));
    EXPECT_EQ(loaded.manager.findCategoryOf(&loaded.a), loaded.manager.findCategoryByName("X"));
    EXPECT_EQ(loaded.manager.findCategoryOf(&loaded.zed), loaded.manager.findCategoryByName("X"));
    EXPECT_EQ(loaded.manager.children().size(), 1u);
}

TEST(FxDescriptorManager, CategoriesAreMadeOnceAndKeepTheirKind) {
    Registered r;
    ASSERT_TRUE(r.manager.loadFxDescriptors(R"({"Dummy": {"Category": "Amp"}})"));
    FxCategory* amp = r.manager.findCategoryByName("Amp");
    ASSERT_NE(amp, nullptr);
    amp->setKind(5);
    ASSERT_TRUE(r.manager.loadFxDescriptors(R"({"Zed": {"Category": "Amp"}})"));
    EXPECT_EQ(r.manager.findCategoryByName("Amp"), amp);
    EXPECT_EQ(describe(r.manager), "Amp(5)[Dummy,Zed]");
}

TEST(FxDescriptorManager, FindCategoryOfAsksTheChildrenFirstThenItsOwnConfiguration) {
    Registered r;
    ASSERT_TRUE(r.manager.loadFxDescriptors(R"({"Dummy": {"Category": "First"}})"));
    ASSERT_TRUE(r.manager.loadFxDescriptors(R"({"Dummy": {"Category": "Second"}, "Zed": {"Category": "Second"}})"));
    EXPECT_EQ(r.manager.findCategoryOf(&r.dummy), r.manager.findCategoryByName("First"));
    EXPECT_EQ(r.manager.findCategoryOf(&r.zed), r.manager.findCategoryByName("Second"));
    EXPECT_EQ(r.manager.findCategoryOf(&r.a), nullptr);
    // A failed load is kept as a child, and answers nothing.
    EXPECT_FALSE(r.manager.loadFxDescriptors("not json"));
    EXPECT_EQ(r.manager.children().size(), 3u);
    EXPECT_EQ(r.manager.findCategoryOf(&r.zed), r.manager.findCategoryByName("Second"));

    // The manager's own configuration, when it parsed one itself; only the
    // exact key counts (a "!" key is not found for the bare id).
    FxDescriptorManager own;
    FxDescriptor dummy(L"Dummy"), zed(L"Zed");
    own.registerFxDescriptor(&dummy);
    own.registerFxDescriptor(&zed);
    ASSERT_TRUE(own.parseGearConfig(R"({"Dummy": {"Category": "U"}, "Zed!x": {"Category": "U"}})"));
    EXPECT_EQ(own.findCategoryOf(&dummy), own.findCategoryByName("U"));
    EXPECT_EQ(own.findCategoryOf(&zed), nullptr);
    EXPECT_EQ(describe(own), "U(0)[Dummy,Zed]");
}

TEST(FxDescriptorManager, UnregisteringRemovesEveryEntryFromEveryCategory) {
    Registered r;
    ASSERT_TRUE(r.manager.loadFxDescriptors(
        R"({"Dummy": {"Category": "U"}, "Dummy!2": {"Category": "U"}, "Dummy!3": {"Category": "V"}, "Zed": {"Category": "U"}})"));
    ASSERT_TRUE(r.manager.loadFxDescriptors(R"({"Dummy!only": {"Category": "W"}})"));
    EXPECT_EQ(describe(r.manager), "U(0)[Dummy,Dummy,Zed] V(0)[Dummy] W(0)[Dummy]");

    r.manager.unregisterFxDescriptor(&r.dummy);
    EXPECT_EQ(describe(r.manager), "U(0)[Zed] V(0)[] W(0)[]");
    EXPECT_EQ(r.manager.getDescriptor("Dummy"), nullptr);
    EXPECT_EQ(r.manager.getDescriptor("Zed"), &r.zed);
    r.manager.unregisterFxDescriptor(nullptr);
}
