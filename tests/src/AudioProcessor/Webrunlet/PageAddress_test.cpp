#include "src/AudioProcessor/Webrunlet/PageAddress.h"

#include <gtest/gtest.h>

using namespace webrunlet;
namespace fs = std::filesystem;

TEST(PageAddress, FileAddressesRoundTrip) {
    // A raw # or ? in the address would start a fragment or a query and cut the path short, so
    // both are escaped. The í is two bytes in UTF-8 and becomes %C3%AD.
    const fs::path page = "/opt/ZORV FX/HTML/índex #1?.html";
    const std::string address = fileAddressOf(page);
    EXPECT_EQ(address, "file:///opt/ZORV%20FX/HTML/%C3%ADndex%20%231%3F.html");
    EXPECT_EQ(pathOfFileAddress(address), page);
}

TEST(PageAddress, PathOfFileAddress) {
    struct Case {
        const char* address;
        std::optional<fs::path> path;
    };
    // Escapes are decoded before dots are resolved: /opt/HTML/%2e%2e/secret.html becomes
    // /opt/secret.html, so a later folder check sees where it really leads.
    const Case cases[] = {
        {"file:///opt/HTML/index.html", fs::path("/opt/HTML/index.html")},
        {"file://localhost/opt/HTML/a.html", fs::path("/opt/HTML/a.html")},
        {"file:///opt/HTML/a.html?x=1#top", fs::path("/opt/HTML/a.html")},
        {"file:///opt/HTML/sub/../a.html", fs::path("/opt/HTML/a.html")},
        {"file:///opt/HTML/%2e%2e/secret.html", fs::path("/opt/secret.html")},
        {"file://server/share/a.html", std::nullopt},
        {"file:relative.html", std::nullopt},
        {"file:///opt/HTML/a%00.html", std::nullopt},
        {"http://native/X", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathOfFileAddress(c.address), c.path) << c.address;
}

TEST(PageAddress, StartupPageFromAPathOrAFileAddress) {
    EXPECT_EQ(pagePathOf("/opt/HTML/index.html"), fs::path("/opt/HTML/index.html"));
    EXPECT_EQ(pagePathOf("file:///opt/HTML/index.html"), fs::path("/opt/HTML/index.html"));
    EXPECT_EQ(pagePathOf("HTML/index.html"), std::nullopt);
    EXPECT_EQ(pagePathOf(""), std::nullopt);
}

TEST(PageAddress, BelowFolder) {
    struct Case {
        const char* path;
        bool below;
    };
    // The folder does not count as below itself, with or without a trailing slash.
    const Case cases[] = {
        {"/opt/HTML/index.html", true}, {"/opt/HTML/sub/panel.html", true}, {"/opt/HTML", false},
        {"/opt/HTML/", false},          {"/opt/HTMLx/evil.html", false},    {"/opt/index.html", false},
        {"/etc/x.html", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isBelowFolder(c.path, "/opt/HTML"), c.below) << c.path;
        EXPECT_EQ(isBelowFolder(c.path, "/opt/HTML/"), c.below) << c.path << " (folder with a trailing /)";
    }
}
