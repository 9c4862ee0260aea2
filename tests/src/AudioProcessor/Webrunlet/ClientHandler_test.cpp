#include "src/AudioProcessor/Webrunlet/ClientHandler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "src/AudioProcessor/Webrunlet/PageAddress.h"
#include "tests/support/RecordingXdgOpen.h"
#include "tests/support/webrunlet/HandlerRig.h"
#include "tests/support/webrunlet/LogLines.h"

using namespace webrunlet;
using webrunlet::test::EngineCall;
using webrunlet::test::HandlerRig;
using webrunlet::test::LogLines;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::pair<std::string, std::string>> received(const HandlerRig& rig) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& m : rig.host.messages())
        result.emplace_back(m.first, m.second);
    return result;
}

class ClientHandlerTest : public ::testing::Test {
protected:
    LogLines log;
    HandlerRig rig;
    BrowserRef browser = rig.createMainBrowser();
};

}  // namespace

// --- page files ---

TEST_F(ClientHandlerTest, ServesThePagesOwnScriptsAndPages) {
    const std::string html = rig.html.string();
    writeFile(rig.html / "My Page" / "main.JS", "script();");
    writeFile(rig.html / "a?b.js", "odd();");
    writeFile(rig.html / "old.htm", "<p>old</p>");
    writeFile(rig.html / "style.css", "p {}");
    fs::create_directories(rig.html / "folder.js");

    struct Case {
        std::string address;
        std::optional<std::pair<std::string, std::string>> served;  // type, body
    };
    const std::vector<Case> cases = {
        {"file://" + html + "/My%20Page/main.JS?v=3", std::pair{"text/javascript", "script();"}},
        {"file://" + html + "/a?b.js?v=1", std::pair{"text/javascript", "odd();"}},
        {"file://" + html + "/index.html", std::pair{"text/html", "<html></html>"}},
        {"file://" + html + "/old.HTM", std::nullopt},  // no such file: the name's case counts on disk
        {"file://" + html + "/old.htm", std::pair{"text/html", "<p>old</p>"}},
        {"file://" + html + "/style.css", std::nullopt},
        {"file://" + html + "/missing.js", std::nullopt},
        {"file://" + html + "/folder.js", std::nullopt},
        {"http://example.invalid/a.js", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Resource> response = rig.engine.request(browser, rig.engine.mainFrame(browser), c.address);
        ASSERT_EQ(response.has_value(), c.served.has_value()) << c.address;
        if (response) {
            EXPECT_EQ(response->status, 200) << c.address;
            EXPECT_EQ(response->mimeType, c.served->first) << c.address;
            EXPECT_EQ(response->body, c.served->second) << c.address;
        }
    }
    EXPECT_TRUE(rig.host.messages().empty());
}

TEST(PageFiles, AddressToPathAndType) {
    ASSERT_TRUE(pageFileOf("file:///h/My%20Page/main.JS?v=3").has_value());
    EXPECT_EQ(pageFileOf("file:///h/My%20Page/main.JS?v=3")->path, fs::path("/h/My Page/main.JS"));
    EXPECT_EQ(pageFileOf("file:///h/x.Html")->mimeType, "text/html");
    // Only "%20" is read; other escapes stay as written.
    EXPECT_EQ(pageFileOf("file:///h/a%2Fb.js")->path, fs::path("/h/a%2Fb.js"));
    EXPECT_FALSE(pageFileOf("file://h/x.js").has_value());
    EXPECT_FALSE(pageFileOf("file:///h/x.json").has_value());
}

// --- load notices ---

TEST_F(ClientHandlerTest, LoadNoticesForEveryBrowserAndLinesForTheMainOne) {
    const BrowserRef popup = rig.engine.created("https://example.invalid/help");
    log.clear();
    rig.engine.load(browser);
    rig.engine.raiseLoadStart(browser, rig.engine.innerFrame(rig.pageAddress("panel.html")));
    rig.engine.load(popup);
    ASSERT_TRUE(rig.host.waitForMessages(2));

    EXPECT_EQ(received(rig), (std::vector<std::pair<std::string, std::string>>{
                                 {"FINISHLOADING", rig.pageAddress()},
                                 {"FINISHLOADING", "https://example.invalid/help"}}));
    const std::string state = "ClientHandler::OnLoadingStateChange() , State: ";
    EXPECT_EQ(log.texts(google::GLOG_INFO),
              (std::vector<std::string>{state + "Loading", "ClientHandler::OnLoadStart() URL= " + rig.pageAddress(),
                                        "ClientHandler::OnLoadEnd() URL= " + rig.pageAddress(),
                                        state + "Done Loading",
                                        "ClientHandler::OnLoadingStateChange() , Loaded:URL " + rig.pageAddress(),
                                        state + "Loading", state + "Done Loading",
                                        "ClientHandler::OnLoadingStateChange() , Loaded:URL "
                                        "https://example.invalid/help"}));
}

TEST_F(ClientHandlerTest, NoNoticeWithoutAnAddressOrAHost) {
    rig.engine.navigate(browser, "");
    rig.engine.raiseLoadingState(browser, false);
    EXPECT_EQ(log.texts(google::GLOG_ERROR),
              std::vector<std::string>{"ClientHandler::OnLoadingStateChange() , Got Invalid URL!"});

    rig.host.vanish();
    rig.engine.navigate(browser, rig.pageAddress());
    rig.engine.raiseLoadingState(browser, false);
    rig.engine.raiseLoadingState(browser, false);
    EXPECT_EQ(log.countStarting(google::GLOG_ERROR, "ClientHandler::OnLoadingStateChange() , load notice lost"), 2u);
    EXPECT_TRUE(rig.host.messages().empty());
}

// --- load errors ---

TEST_F(ClientHandlerTest, LoadErrorsShowAnEscapedErrorPageUnlessStoppedOrALink) {
    struct Case {
        LoadErrorKind kind;
        int code;
        std::string frameAddress;
        std::string failed;
        std::string text;
        bool page;
    };
    const std::vector<Case> cases = {
        {LoadErrorKind::aborted, -3, rig.pageAddress(), "https://example.invalid/", "aborted", false},
        {LoadErrorKind::unknownScheme, -302, "spotify:track:1", "spotify:track:1", "unknown", false},
        {LoadErrorKind::unknownScheme, -302, rig.pageAddress(), "mailto:a@b", "unknown scheme", true},
        {LoadErrorKind::other, -105, rig.pageAddress(), "http://a.invalid/?q=<script>&\"'", "net <b>", true},
    };
    for (const Case& c : cases) {
        rig.engine.clearCalls();
        log.clear();
        const Frame frame{1, true, c.frameAddress};
        rig.engine.raiseLoadError(browser, frame, LoadError{c.kind, c.code, c.text, c.failed});
        EXPECT_EQ(log.texts(google::GLOG_ERROR),
                  std::vector<std::string>{"ClientHandler::OnLoadEnd() failedURL= " + c.failed +
                                           ", errorCode= " + std::to_string(c.code)});
        EXPECT_EQ(rig.engine.calls("loadHtml").size(), c.page ? 1u : 0u) << c.failed;
    }
    const auto shown = rig.engine.calls("loadHtml");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].arguments[2],
              "<html><body><h2>Failed to load URL http://a.invalid/?q=&lt;script&gt;&amp;&quot;&#39; with error "
              "net &lt;b&gt; (-105).</h2></body></html>");
    EXPECT_EQ(shown[0].arguments[3], "http://a.invalid/?q=<script>&\"'");
}

// --- outside links ---

TEST_F(ClientHandlerTest, PlayerLinksGoToTheSystemAndOthersAreRefused) {
    zorv::test::RecordingXdgOpen opener;
    EXPECT_EQ(rig.engine.raiseOutsideProtocol(browser, "mailto:someone@example.invalid"), Permission::refused);
    EXPECT_FALSE(opener.called());
    EXPECT_EQ(rig.engine.raiseOutsideProtocol(browser, "spotify:track;$(id)"), Permission::allowed);
    EXPECT_EQ(opener.waitForCall(), std::vector<std::string>{"spotify:track;$(id)"});
}

TEST_F(ClientHandlerTest, APlayerLinkWithoutAnOpenerIsLoggedAndRefused) {
    zorv::test::RecordingXdgOpen none(zorv::test::RecordingXdgOpen::Mode::missing);
    EXPECT_EQ(rig.engine.raiseOutsideProtocol(browser, "spotify:track:1"), Permission::refused);
    EXPECT_EQ(log.countStarting(google::GLOG_ERROR, "ClientHandler::OnProtocolExecution() , cannot open the link"),
              1u);
}

// --- console ---

TEST_F(ClientHandlerTest, ConsoleMessagesAreAppendedToConsoleLog) {
    const std::string invalidUtf8 = "bad \xC3\x28 \xFF";
    const std::string longText(100000, 'm');
    EXPECT_FALSE(rig.engine.raiseConsole(browser, "hello", rig.pageAddress(), 12));
    EXPECT_FALSE(rig.engine.raiseConsole(browser, invalidUtf8, "", 0));
    EXPECT_FALSE(rig.engine.raiseConsole(browser, longText, "s.js", -1));

    const std::string dashes = "-----------------------";
    EXPECT_EQ(readFile(rig.root / "console.log"),
              "Message: hello\r\nSource: " + rig.pageAddress() + "\r\nLine: 12\r\n" + dashes + "\r\n" +
                  "Message: " + invalidUtf8 + "\r\nSource: \r\nLine: 0\r\n" + dashes + "\r\n" + "Message: " +
                  longText + "\r\nSource: s.js\r\nLine: -1\r\n" + dashes + "\r\n");
}

TEST(ConsoleLog, AFileThatCannotBeOpenedIsSkipped) {
    HandlerRig rig([](ClientHandlerSettings& s) { s.workingDirectory += "/no such folder"; });
    const BrowserRef browser = rig.createMainBrowser();
    EXPECT_FALSE(rig.engine.raiseConsole(browser, "lost", "s.js", 1));
    EXPECT_FALSE(fs::exists(rig.root / "no such folder"));
}

// --- downloads ---

TEST(DownloadNames, OnlyAPlainNameLandsInTheDocumentsFolder) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"preset.zvp", "preset.zvp"},
        {"ZORV FX Presets ü.zip", "ZORV FX Presets ü.zip"},
        {"a/b/c.txt", "c.txt"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"dir/", "download"},
        {"a/..", "download"},
        {"a\\b.txt", "download"},
        {"x\0y"s, "download"},
    };
    for (const auto& [suggested, plain] : cases)
        EXPECT_EQ(plainDownloadName(suggested), plain) << suggested;
}

TEST_F(ClientHandlerTest, DownloadsGoToTheDocumentsFolderWithTheDialog) {
    const std::optional<DownloadTarget> target = rig.engine.raiseDownload(browser, "../Tone Pack.zip");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->path, (rig.root / "Documents").string() + "/Tone Pack.zip");
    EXPECT_TRUE(target->showDialog);
    EXPECT_TRUE(fs::is_directory(rig.root / "Documents"));
}

TEST(Downloads, WithoutADocumentsFolderTheDialogChooses) {
    HandlerRig rig([](ClientHandlerSettings& s) { s.documentsFolder.clear(); });
    const std::optional<DownloadTarget> target = rig.engine.raiseDownload(rig.createMainBrowser(), "a.zip");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->path, "");
    EXPECT_TRUE(target->showDialog);
}

// --- life span ---

TEST(LifeSpan, TheFirstBrowserIsTheMainOneUntilItCloses) {
    LogLines log;
    HandlerRig rig;
    EXPECT_EQ(rig.handler->mainBrowser(), nullptr);

    const BrowserRef main = rig.createMainBrowser();
    const BrowserRef popup = rig.engine.created("https://example.invalid/");
    EXPECT_EQ(rig.handler->mainBrowser(), main);
    EXPECT_EQ(log.texts(google::GLOG_INFO),
              (std::vector<std::string>{"ClientHandler::OnAfterCreated()", "ClientHandler::OnAfterCreated()"}));

    EXPECT_EQ(rig.engine.raiseCloseRequest(main), Permission::refused);
    EXPECT_EQ(rig.engine.raiseCloseRequest(popup), Permission::allowed);
    rig.engine.raiseClosed(popup);
    EXPECT_EQ(rig.handler->mainBrowser(), main);

    log.clear();
    rig.engine.raiseClosed(main);
    EXPECT_EQ(rig.handler->mainBrowser(), nullptr);
    EXPECT_EQ(log.texts(google::GLOG_INFO),
              std::vector<std::string>{"ClientHandler::OnBeforeClose() URL= " + rig.pageAddress()});

    rig.engine.created(rig.pageAddress());  // a later browser is no main browser
    EXPECT_EQ(rig.handler->mainBrowser(), nullptr);
}

TEST_F(ClientHandlerTest, EventsOfABrowserNeverCreatedAreIgnored) {
    const BrowserRef stranger = rig.engine.stranger(rig.pageAddress());
    log.clear();
    rig.engine.raiseLoadingState(stranger, false);
    rig.engine.raiseLoadError(stranger, rig.engine.mainFrame(stranger), LoadError{LoadErrorKind::other, -2, "x", "y"});
    EXPECT_FALSE(rig.engine.raiseConsole(stranger, "m", "s", 1));
    EXPECT_FALSE(rig.engine.raiseDownload(stranger, "a.zip").has_value());
    EXPECT_EQ(rig.engine.raiseOutsideProtocol(stranger, "spotify:x"), Permission::refused);
    EXPECT_FALSE(rig.engine.request(stranger, rig.engine.mainFrame(stranger), rig.pageAddress()).has_value());
    EXPECT_EQ(rig.engine.raiseCloseRequest(stranger), Permission::allowed);
    rig.engine.raiseRendererTerminated(stranger);
    rig.engine.raiseClosed(stranger);

    EXPECT_EQ(log.countStarting(google::GLOG_WARNING, "ClientHandler::"), 9u);
    EXPECT_TRUE(log.texts(google::GLOG_INFO).empty());
    EXPECT_TRUE(log.texts(google::GLOG_ERROR).empty());
    EXPECT_TRUE(rig.engine.calls("loadHtml").empty());
    EXPECT_TRUE(rig.engine.calls("loadAddress").empty());
    EXPECT_FALSE(fs::exists(rig.root / "console.log"));
    EXPECT_EQ(rig.handler->mainBrowser(), browser);
    EXPECT_TRUE(rig.host.messages().empty());
}

// --- renderer crash ---

TEST(RendererCrash, OurPageAlwaysComesBackAndTheUrlSwitchKeepsItsRule) {
    struct Case {
        const char* what;
        std::string urlSwitch;
        bool withPage;
        std::string shown;
        std::optional<std::string> reloaded;  // "page": the start-up page
    };
    const std::string app = "https://example.invalid/app";
    const std::vector<Case> cases = {
        {"our page", "", true, "page", "page"},
        {"a remote page", "", true, "https://example.invalid/", "page"},
        {"a blank page", "", true, "", "page"},
        {"no page at all", "", false, "about:blank", std::nullopt},
        {"on the switch's page", app, true, app + "/index.html", std::nullopt},
        {"on it in capitals", app, true, "HTTPS://EXAMPLE.INVALID/APP/", std::nullopt},
        {"elsewhere", app, true, "page", app},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerRig rig([&](ClientHandlerSettings& s) {
            s.urlSwitch = c.urlSwitch;
            if (!c.withPage)
                s.pageAddress.clear();
        });
        const BrowserRef browser = rig.createMainBrowser();
        rig.engine.navigate(browser, c.shown == "page" ? rig.pageAddress() : c.shown);
        rig.engine.raiseRendererTerminated(browser);
        const auto loads = rig.engine.calls("loadAddress");
        if (!c.reloaded) {
            EXPECT_TRUE(loads.empty());
            continue;
        }
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].arguments[1], *c.reloaded == "page" ? rig.pageAddress() : *c.reloaded);
    }
}
