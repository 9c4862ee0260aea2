#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/webview/RecordingWebview.h"

using dispatch_test::echo;
using dispatch_test::ListHandler;
using dispatch_test::logged;
using zorv::test::LogCapture;

namespace {

// No message loop runs in these tests: nothing here is handed to it.
class Dispatch : public ::testing::Test {
protected:
    LogCapture log;
    NativeCommandDispatch dispatch{nullptr, nullptr};
};

TEST_F(Dispatch, OnlyTheDeserializeCommandReadsFalseAsAnEmptyObject) {
    dispatch.addOwnCommand("AppModel.deserializeJson", echo);
    dispatch.registerHandler("Echo", std::make_unique<ListHandler>(ListHandler{{"it", echo}}));
    const struct {
        const char* name;
        const char* text;
        const char* answer;
    } cases[] = {
        {"AppModel.deserializeJson", "false", "{}\n"},
        {"AppModel.deserializeJson", " false", "false\n"},
        {"AppModel.deserializeJson", "{\"a\":1}", "{\n   \"a\" : 1\n}\n"},
        {"Echo.it", "false", "false\n"},
        {"Echo.it", "true", "true\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dispatch.handleNativeCommand(c.name, c.text), c.answer) << c.name << " " << c.text;
}

TEST_F(Dispatch, ParameterTexts) {
    dispatch.registerHandler("Echo", std::make_unique<ListHandler>(ListHandler{{"it", echo}}));
    const std::string deep(5000, '[');
    const struct {
        std::string text;
        const char* answer;
    } cases[] = {
        {"not json", "null\n"},
        {"", "null\n"},
        // Cut short: the half that was read (bank 3) never reaches the command.
        {"{\"bank_id\":3,\"preset_id\":", "null\n"},
        {"[1, 2", "null\n"},
        // Deeper than the reader's limit: it throws, which counts as not parsed.
        {deep, "null\n"},
        {deep + std::string(5000, ']'), "null\n"},
        // Comments are allowed, and dropped: the answer stays plain JSON.
        {"// a note\n{\"a\": /* one */ 1}", "{\n   \"a\" : 1\n}\n"},
        // Text after a whole value is ignored, as JsonCpp's reader does.
        {"{\"a\":1} trailing", "{\n   \"a\" : 1\n}\n"},
        {"7 8", "7\n"},
        {"[1, 2]", "[ 1, 2 ]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dispatch.handleNativeCommand("Echo.it", c.text), c.answer) << c.text.substr(0, 40);
    EXPECT_TRUE(logged(log, "native command Echo.it: the parameter is not whole JSON, passed as null"));
}

TEST_F(Dispatch, ALargeParameterIsPassedWhole) {
    std::size_t received = 0;
    dispatch.addOwnCommand("Big", [&](NativeContext& context) {
        received = zorv::native::readText(context.parameter, "data").size();
        context.result = true;
    });
    const std::string data(4 * 1024 * 1024, 'x');
    EXPECT_EQ(dispatch.handleNativeCommand("Big", "{\"data\":\"" + data + "\"}"), "true\n");
    EXPECT_EQ(received, data.size());
}

TEST_F(Dispatch, RoutesByTheFirstDotAndGrowsNoTable) {
    auto* a = new ListHandler{{"b.c", [](NativeContext& context) { context.result = "A:" + context.command; }},
                              {"d", [](NativeContext& context) { context.result = "A:" + context.command; }}};
    dispatch.registerHandler("A", std::unique_ptr<NativeCommandHandler>(a));
    dispatch.addOwnCommand("Plain", [](NativeContext& context) { context.result = "own:" + context.command; });
    dispatch.addOwnCommand("Own.x", [](NativeContext& context) { context.result = "own:" + context.command; });
    dispatch.addOwnCommand("A.missing", [](NativeContext& context) { context.result = "never"; });
    const std::size_t commands = a->commands().size();

    EXPECT_EQ(dispatch.handleNativeCommand("A.b.c", "{}"), "\"A:b.c\"\n");
    EXPECT_EQ(dispatch.handleNativeCommand("A.d", "{}"), "\"A:d\"\n");
    EXPECT_EQ(dispatch.handleNativeCommand("Plain", "{}"), "\"own:Plain\"\n");
    EXPECT_EQ(dispatch.handleNativeCommand("Own.x", "{}"), "\"own:Own.x\"\n");
    // Unknown namespace, unknown command of a known one (no own entry is
    // tried for a name of a registered namespace), unknown name without a dot.
    for (const char* name : {"Nope.d", "A.missing", "A.b", "A.B.c", "plain", "Unknown"})
        EXPECT_EQ(dispatch.handleNativeCommand(name, "{}"), "null\n") << name;

    EXPECT_EQ(a->commands().size(), commands);
    EXPECT_EQ(dispatch.handlerCount(), 1u);
    EXPECT_EQ(dispatch.ownCommandCount(), 3u);
}

TEST_F(Dispatch, BadNamesAnswerNull) {
    dispatch.registerHandler("x", std::make_unique<ListHandler>(ListHandler{
                                      {"y", [](NativeContext& context) { context.result = "x.y"; }}}));
    dispatch.registerHandler("a", std::make_unique<ListHandler>(ListHandler{
                                      {".b", [](NativeContext& context) { context.result = "a..b"; }}}));
    dispatch.registerHandler("Window", std::make_unique<ListHandler>(ListHandler{}));
    const struct {
        std::string name;
        const char* answer;
    } cases[] = {
        {"", "null\n"},
        {".", "null\n"},
        {"..", "null\n"},
        {"Window", "null\n"},
        {"Window.", "null\n"},
        {".x", "null\n"},
        {"x.", "null\n"},
        {"x.y", "\"x.y\"\n"},
        {"x.y ", "null\n"},
        {"a..b", "\"a..b\"\n"},
        {"a.b", "null\n"},
        {"x." + std::string(10 * 1024, 'y'), "null\n"},
        {std::string(10 * 1024, 'z'), "null\n"},
        {"\xff\xfe.y", "null\n"},
        {"x.\xc3", "null\n"},
        {std::string("x\0.y", 4), "null\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dispatch.handleNativeCommand(c.name, "{}"), c.answer) << c.name.substr(0, 20);
}

TEST_F(Dispatch, OfTwoOwnEntriesOfOneNameTheFirstStays) {
    EXPECT_TRUE(dispatch.addOwnCommand("Same", [](NativeContext& context) { context.result = 1; }));
    EXPECT_FALSE(dispatch.addOwnCommand("Same", [](NativeContext& context) { context.result = 2; }));
    EXPECT_EQ(dispatch.handleNativeCommand("Same", "{}"), "1\n");
    EXPECT_TRUE(logged(log, "native command registration refused (the first entry of that name stays): Same"));
}

TEST_F(Dispatch, RegistrationIsRefusedWhenItCannotWorkAndAfterTheFirstCommand) {
    EXPECT_FALSE(dispatch.registerHandler("", std::make_unique<ListHandler>(ListHandler{})));
    EXPECT_FALSE(dispatch.registerHandler("A.B", std::make_unique<ListHandler>(ListHandler{})));
    EXPECT_FALSE(dispatch.registerHandler("A", nullptr));
    EXPECT_FALSE(dispatch.addOwnCommand("Empty", nullptr));
    EXPECT_TRUE(dispatch.registerHandler("A", std::make_unique<ListHandler>(ListHandler{})));
    EXPECT_FALSE(dispatch.registerHandler("A", std::make_unique<ListHandler>(ListHandler{})));
    EXPECT_TRUE(logged(log, "native command registration refused (namespace taken): A"));

    dispatch.handleNativeCommand("Anything", "{}");
    EXPECT_FALSE(dispatch.registerHandler("B", std::make_unique<ListHandler>(ListHandler{})));
    EXPECT_FALSE(dispatch.addOwnCommand("Late", echo));
    EXPECT_TRUE(logged(log, "native command registration refused (commands are running already): B"));
    EXPECT_TRUE(logged(log, "native command registration refused (commands are running already): Late"));
    EXPECT_EQ(dispatch.handlerCount(), 1u);
    EXPECT_EQ(dispatch.ownCommandCount(), 0u);
}

TEST(DispatchLifetime, HandlersAreDeletedLastRegisteredFirst) {
    std::vector<std::string> deleted;
    struct Recording : NativeCommandHandler {
        Recording(std::vector<std::string>& list, std::string name) : list_(list), name_(std::move(name)) {}
        ~Recording() override { list_.push_back(name_); }
        std::vector<std::string>& list_;
        std::string name_;
    };
    {
        NativeCommandDispatch dispatch(nullptr, nullptr);
        for (const char* name : {"SigPath", "Window", "VeskPresets", "IPC"})
            dispatch.registerHandler(name, std::make_unique<Recording>(deleted, name));
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"IPC", "VeskPresets", "Window", "SigPath"}));
}

TEST_F(Dispatch, AnswersAreStyledJson) {
    Json::Value answer;
    dispatch.addOwnCommand("Answer", [&](NativeContext& context) { context.result = answer; });
    Json::Value valid(Json::objectValue);
    valid["valid"] = true;
    Json::Value list(Json::arrayValue);
    list.append(1);
    list.append(2);
    const struct {
        Json::Value result;
        const char* text;
    } cases[] = {
        {Json::Value(), "null\n"},
        {Json::Value("abc"), "\"abc\"\n"},
        {valid, "{\n   \"valid\" : true\n}\n"},
        {list, "[ 1, 2 ]\n"},
        {Json::Value(-3), "-3\n"},
        // Bytes that are not UTF-8 go out as replacement characters.
        {Json::Value("a\xff" "b\xc3"), "\"a\\ufffdb\\ufffd\"\n"},
    };
    for (const auto& c : cases) {
        answer = c.result;
        EXPECT_EQ(dispatch.handleNativeCommand("Answer", "{}"), c.text);
    }
}

TEST_F(Dispatch, TheContextCarriesTheWebviewAndTheOrigin) {
    zorv::test::RecordingWebview webview;
    std::vector<CommandOrigin> origins;
    std::vector<IWebview*> webviews;
    dispatch.addOwnCommand("Promise.Keep", [&](NativeContext& context) {
        origins.push_back(context.origin);
        webviews.push_back(context.webview);
        NativeCommandHandler::keepPromise(context.webview, zorv::native::readInt(context.parameter, "deferredId"));
    });
    dispatch.handleNativeCommand("Promise.Keep", "{\"deferredId\":1}");
    dispatch.setWebview(&webview);
    dispatch.handleNativeCommand("Promise.Keep", "{\"deferredId\":2}");
    Json::Value result;
    Json::Value parameter(Json::objectValue);
    parameter["deferredId"] = 3;
    dispatch.runNativeCommand("Promise.Keep", parameter, result, CommandOrigin::peer);

    EXPECT_EQ(origins, (std::vector<CommandOrigin>{CommandOrigin::page, CommandOrigin::page, CommandOrigin::peer}));
    EXPECT_EQ(webviews, (std::vector<IWebview*>{nullptr, &webview, &webview}));
    EXPECT_EQ(webview.scripts(), (std::vector<std::string>{"Native.keepPromise(2)", "Native.keepPromise(3)"}));
}

TEST_F(Dispatch, WhatACommandThrowsIsLoggedAndAnswersNull) {
    dispatch.registerHandler(
        "Test", std::make_unique<ListHandler>(ListHandler{
                    {"fxid", [](NativeContext&) { throw std::invalid_argument("invalid fxid"); }},
                    {"types",
                     [](NativeContext& context) {
                         context.result = "half";
                         context.result = Json::Value(context.parameter.asInt());
                     }},
                    {"version", [](NativeContext& context) {
                         context.result = 1;
                         throw 0;
                     }}}));
    dispatch.addOwnCommand("Own.fails", [](NativeContext&) { throw std::runtime_error("no pack"); });

    EXPECT_EQ(dispatch.handleNativeCommand("Test.fxid", "{}"), "null\n");
    EXPECT_EQ(dispatch.handleNativeCommand("Test.types", "\"text\""), "null\n");
    EXPECT_EQ(dispatch.handleNativeCommand("Test.version", "{}"), "null\n");
    EXPECT_EQ(dispatch.handleNativeCommand("Own.fails", "{}"), "null\n");
    EXPECT_TRUE(logged(log, "[ERROR] native command Test.fxid failed: invalid fxid"));
    EXPECT_TRUE(logged(log, "[ERROR] native command Test.types failed: Value is not convertible to Int."));
    EXPECT_TRUE(logged(log, "[ERROR] native command Test.version failed: unknown"));
    EXPECT_TRUE(logged(log, "[ERROR] native command Own.fails failed: no pack"));

    // The interprocess server's entry catches as well.
    Json::Value result("stale");
    EXPECT_NO_THROW(dispatch.runNativeCommand("Test.version", Json::Value(), result, CommandOrigin::peer));
    EXPECT_TRUE(result.isNull());
}

// Random names and parameter texts, some of them broken JSON or plain bytes,
// through a few commands that echo, read every type and throw.
TEST_F(Dispatch, RandomCallsAlwaysAnswerValidJson) {
    dispatch.registerHandler(
        "Echo", std::make_unique<ListHandler>(ListHandler{
                    {"it", echo},
                    {"read",
                     [](NativeContext& context) {
                         namespace native = zorv::native;
                         const Json::Value& p = context.parameter;
                         Json::Value out(Json::objectValue);
                         out["i"] = native::readInt(p, "a") + native::readInt(native::element(p, 0));
                         out["f"] = native::readFloat(native::member(p, "b"));
                         out["b"] = native::readBool(p, "c");
                         out["t"] = native::readText(native::element(native::member(p, "d"), 1));
                         out["n"] = native::textToInt(native::readText(p, "a"));
                         context.result = out;
                     }},
                    {"throw", [](NativeContext& context) { context.result = context.parameter["a"]; }}}));
    dispatch.addOwnCommand("Own", echo);

    const std::vector<std::string> nameParts = {"Echo", "it", "read", "throw", "Own", "Window", ".", ".", "", "x",
                                                "\xff", "\xc3"};
    const std::vector<std::string> seeds = {
        R"({"a": 3, "b": 2.5, "c": true, "d": ["x", "y"]})",
        R"([1, "two", {"a": [3]}, null, false])",
        R"({"a": "12abc", "b": "x", "c": [], "d": {"1": 2}})",
        R"("text")", "1e400", "-0", "// c\n[/* */]", R"({"a": "\u00e9\ud800"})"};
    std::mt19937 random(63);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    Json::CharReaderBuilder strict;
    Json::CharReaderBuilder::strictMode(&strict.settings_);
    strict["strictRoot"] = false;  // a reply may be any value
    const std::unique_ptr<Json::CharReader> checker(strict.newCharReader());

    for (int i = 0; i < 3000; ++i) {
        std::string name;
        for (std::size_t parts = pick(4) + 1; parts > 0; --parts)
            name += nameParts[pick(nameParts.size())];
        std::string text = seeds[pick(seeds.size())];
        switch (pick(4)) {
            case 0: text.resize(pick(text.size() + 1)); break;                    // cut short
            case 1: text.insert(pick(text.size() + 1), 1, char(pick(256))); break;  // one stray byte
            case 2: text[pick(text.size())] = char(pick(256)); break;             // one byte changed
            default: break;
        }
        std::string answer;
        ASSERT_NO_THROW(answer = dispatch.handleNativeCommand(name, text)) << name << " " << text;
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(answer.back(), '\n');
        Json::Value reread;
        std::string errors;
        EXPECT_TRUE(checker->parse(answer.data(), answer.data() + answer.size(), &reread, &errors))
            << name << " " << text << " -> " << answer << errors;
    }
}

}  // namespace
