#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "src/AudioProcessor/Webrunlet/ClientHandler.h"
#include "tests/support/webrunlet/HandlerRig.h"
#include "tests/support/webrunlet/LogLines.h"

using namespace webrunlet;
using webrunlet::test::HandlerRig;
using webrunlet::test::LogLines;
using zorv::pipe::NativeMessage;

namespace {

// Copies the name and parameter of each message into plain pairs, which can be compared with a
// list written in the test.
std::vector<std::pair<std::string, std::string>> pairs(const std::vector<NativeMessage>& messages) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const NativeMessage& m : messages)
        result.emplace_back(m.first, m.second);
    return result;
}

class NativeCallTest : public ::testing::Test {
protected:
    std::optional<Resource> call(const std::string& address) {
        return rig.engine.request(browser, rig.engine.mainFrame(browser), address);
    }

    LogLines log;
    HandlerRig rig;
    // Members are initialised in the order they are declared: the rig must exist before it can
    // create the browser, and the log comes first so that it is there for the set-up of both.
    BrowserRef browser = rig.createMainBrowser();
};

}  // namespace

TEST_F(NativeCallTest, ACallReachesTheHostAndItsReplyThePage) {
    // %7B%7D is the escaped form of {}. The host sees it decoded, and its standard reply repeats
    // the name and the decoded parameter.
    const std::optional<Resource> response = call("http://native/VeskPresets.GetBanksList?p=%7B%7D");
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->mimeType, "text/x-json");
    EXPECT_EQ(response->body, "reply:VeskPresets.GetBanksList:{}");
    EXPECT_EQ(pairs(rig.host.messages()),
              (std::vector<std::pair<std::string, std::string>>{{"VeskPresets.GetBanksList", "{}"}}));
    EXPECT_TRUE(log.texts(google::GLOG_ERROR).empty());
}

// The parser's edge cases reach the host as it decides them; a zero byte
// ends the parameter there, as the host's reader stops at it.
TEST_F(NativeCallTest, AddressesReachTheHostAsTheParserReadsThem) {
    struct Case {
        std::string rest;  // after "http://native/"
        std::string name;
        std::string parameter;
    };
    // The parameter is everything after "?p=", so a second question mark stays in it: "Fn?p=1?q=2"
    // gives "1?q=2". It is percent-decoded, but a plus sign stays a plus, and broken escapes such
    // as "%zz%4" are kept as written. The name is not decoded, so "My%20Fn" reaches the host
    // unchanged. A missing "?", "p" or "=" gives an empty parameter, not an error.
    const std::vector<Case> cases = {
        {"Fn", "Fn", ""},
        {"Fn?", "Fn", ""},
        {"Fn?p", "Fn", ""},
        {"Fn?p=", "Fn", ""},
        {"Fn?p=%7B%22a%22%3A1%7D", "Fn", "{\"a\":1}"},
        {"Fn?p=a+b%20c", "Fn", "a+b c"},
        {"Fn?p=100%", "Fn", "100%"},
        {"Fn?p=%zz%4", "Fn", "%zz%4"},
        {"Fn?p=a%00b", "Fn", "a"},
        {"My%20Fn?p=1", "My%20Fn", "1"},
        {"Fn?p=1?q=2", "Fn", "1?q=2"},
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const Case& c : cases) {
        const std::optional<Resource> response = call("http://native/" + c.rest);
        ASSERT_TRUE(response.has_value()) << c.rest;
        EXPECT_EQ(response->body, "reply:" + c.name + ":" + c.parameter) << c.rest;
        expected.emplace_back(c.name, c.parameter);
    }
    // The host's list must match in order and length, so a call that was sent twice or lost shows
    // up here even when each response was right.
    EXPECT_EQ(pairs(rig.host.messages()), expected);
}

TEST_F(NativeCallTest, AMegabyteParameterArrivesWhole) {
    // 1 << 20 is 1048576 bytes, far more than a pipe usually holds at once, so the message and the
    // reply must both survive being moved in pieces. The reply is longer by the 18 characters of
    // "reply:Files.Write:".
    const std::string parameter(1 << 20, 'x');
    const std::optional<Resource> response = call("http://native/Files.Write?p=" + parameter);
    ASSERT_TRUE(response.has_value());
    ASSERT_EQ(rig.host.messages().size(), 1u);
    EXPECT_EQ(rig.host.messages()[0].second, parameter);
    EXPECT_EQ(response->body.size(), parameter.size() + std::string("reply:Files.Write:").size());
}

TEST(NativeCallReplies, EmptyAndZeroBytes) {
    LogLines log;
    HandlerRig rig({}, [](const NativeMessage& call) {
        // The length 5 is needed: built from the literal alone, the string would end at the zero
        // byte and the host would send only "ab".
        return call.first == "Empty" ? std::string() : std::string("ab\0cd", 5);
    });
    const BrowserRef browser = rig.createMainBrowser();
    const Frame main = rig.engine.mainFrame(browser);

    const std::optional<Resource> empty = rig.engine.request(browser, main, "http://native/Empty?p=1");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->status, 200);
    // An empty reply is not passed on as an empty body; the page gets "undefined", still with
    // status 200, and one error is logged.
    EXPECT_EQ(empty->body, "undefined");
    EXPECT_EQ(log.texts(google::GLOG_ERROR),
              std::vector<std::string>{"native call got empty return value from c++ side"});

    const std::optional<Resource> cut = rig.engine.request(browser, main, "http://native/Zero?p=1");
    ASSERT_TRUE(cut.has_value());
    // The reply is cut at its first zero byte, as a parameter is on the way to the host.
    EXPECT_EQ(cut->body, "ab");
}

// With the host gone every call logs the pipe error and answers
// "undefined"; the handler goes on serving.
TEST_F(NativeCallTest, AGoneHostGivesUndefinedAndTheHandlerGoesOn) {
    rig.host.vanish();
    // Two calls, to show that the second one meets the same error and gets the same answer as the
    // first.
    for (const char* parameter : {"%7B%7D", "%5B1%5D"}) {
        const std::optional<Resource> response = call(std::string("http://native/Fn.Name?p=") + parameter);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->body, "undefined");
    }
    // Each call leaves two lines, first the pipe error and then the empty return value. The
    // parameter is logged decoded, so %5B1%5D appears as [1].
    EXPECT_EQ(log.texts(google::GLOG_ERROR),
              (std::vector<std::string>{"pipe error while executing command at c++ side,fn=Fn.Name,param={}",
                                        "native call got empty return value from c++ side",
                                        "pipe error while executing command at c++ side,fn=Fn.Name,param=[1]",
                                        "native call got empty return value from c++ side"}));

    // Page files do not depend on the host, so this request is still answered with the file's
    // content.
    const std::optional<Resource> page = call(rig.pageAddress());
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->body, "<html></html>");
}

// Only the program's own page may call: from the main browser, with the
// calling frame and the main frame both showing files below HTML.
TEST(NativeCallOrigins, CallsFromAnyOtherPageAreRefused) {
    LogLines log;
    HandlerRig rig;
    const BrowserRef main = rig.createMainBrowser();
    // The pop-up shows a page below HTML, so the browser itself is the only reason to refuse its
    // call.
    const BrowserRef popup = rig.engine.created(rig.pageAddress("popup.html"));
    const std::string ours = rig.pageAddress("panel.html");
    const std::string outside = "file://" + (rig.html.parent_path() / "secret.html").string();
    // Adding "x" to the folder's name gives a path that begins with the same characters but lies
    // in another folder; a plain comparison of beginnings would let it through.
    const std::string sibling = "file://" + rig.html.string() + "x/evil.html";

    struct Case {
        const char* what;
        BrowserRef browser;
        std::string mainAddress;
        std::optional<std::string> innerAddress;  // none: the main frame calls
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"our page", main, rig.pageAddress(), std::nullopt, true},
        {"our inner frame", main, rig.pageAddress(), ours, true},
        {"a remote main page", main, "https://example.invalid/index.html", std::nullopt, false},
        {"a remote inner frame", main, rig.pageAddress(), "https://example.invalid/ad.html", false},
        {"our frame in a remote page", main, "https://example.invalid/", ours, false},
        {"a pop-up", popup, rig.pageAddress("popup.html"), std::nullopt, false},
        {"a browser never created", rig.engine.stranger(rig.pageAddress()), rig.pageAddress(), std::nullopt,
         false},
        {"file:///etc/x.html", main, "file:///etc/x.html", std::nullopt, false},
        {"a file beside HTML", main, outside, std::nullopt, false},
        {"a way out of HTML", main, rig.pageAddress("../secret.html"), std::nullopt, false},
        {"a folder beginning alike", main, sibling, std::nullopt, false},
    };
    // Counts the calls allowed so far, which is what the host must have received. The first two
    // cases raise it to 2, and the nine refused ones must leave it there.
    std::size_t allowed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the main browser, so each one first sets the main address that the case
        // before it changed. The frame is taken after that, to belong to the new page.
        rig.engine.navigate(c.browser, c.mainAddress);
        const Frame frame =
            c.innerAddress ? rig.engine.innerFrame(*c.innerAddress) : rig.engine.mainFrame(c.browser);
        // Cleared for each case so that the count of refusals below covers this request alone.
        log.clear();
        const std::optional<Resource> response =
            rig.engine.request(c.browser, frame, "http://native/AudioProcessorManager.DeletePreset?p=%7B%7D");
        // A refused call is still answered by the handler, with 403 and an empty body, and does
        // not go on to the engine as an ordinary address.
        ASSERT_TRUE(response.has_value());
        if (c.allowed) {
            ++allowed;
            EXPECT_EQ(response->status, 200);
        } else {
            EXPECT_EQ(response->status, 403);
            EXPECT_EQ(response->body, "");
            EXPECT_EQ(log.countStarting(google::GLOG_WARNING, "native call refused, "), 1u);
        }
        EXPECT_EQ(rig.host.messages().size(), allowed);
    }
}

// An address that only mentions the native prefix is no call: the engine
// loads it, and the host hears nothing.
TEST_F(NativeCallTest, AddressesThatOnlyMentionNativeAreNotCalls) {
    for (const char* address : {"https://example.invalid/?next=http://native/Fn?p=1", "http://nativex/Fn?p=1",
                                "HTTP://native/Fn?p=1", "http://native"}) {
        EXPECT_FALSE(call(address).has_value()) << address;
    }
    EXPECT_TRUE(rig.host.messages().empty());
}
