#include "platform/crash/CrashHandlerHolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zorv::crash::CrashHandlerHolder;

namespace {

struct CountingHandler : zorv::crash::ICrashHandler {
    std::vector<std::string> calls;
    void install(const std::filesystem::path& folder) override { calls.push_back("install " + folder.string()); }
    void remove() override { calls.push_back("remove"); }
};

}  // namespace

TEST(CrashHandlerHolder, TwoProcessorsInstallOnceAndRemoveOnce) {
    CountingHandler handler;
    CrashHandlerHolder holder(handler);
    EXPECT_EQ(holder.attach("/t/a").kind, CrashHandlerHolder::Attach::installed);
    EXPECT_EQ(holder.attach("/t/a").kind, CrashHandlerHolder::Attach::joined);
    holder.detach();
    // One of the two attachments is still held here, so no "remove" may be in the log yet.
    EXPECT_EQ(handler.calls, std::vector<std::string>{"install /t/a"});
    holder.detach();
    holder.detach();  // one more than attached: ignored
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"install /t/a", "remove"}));
    EXPECT_EQ(holder.attachments(), 0);
}

TEST(CrashHandlerHolder, ALaterFolderKeepsTheFirstInstallation) {
    CountingHandler handler;
    CrashHandlerHolder holder(handler);
    holder.attach("/t/a");
    const auto later = holder.attach("/t/b");
    EXPECT_EQ(later.kind, CrashHandlerHolder::Attach::keptOtherFolder);
    EXPECT_EQ(later.dumpFolder, "/t/a");
    // The attach that asked for another folder counts too, so it takes two detaches to reach zero
    // and remove the handler.
    holder.detach();
    holder.detach();
    // A new first processor installs again, with its own folder.
    EXPECT_EQ(holder.attach("/t/b").kind, CrashHandlerHolder::Attach::installed);
    holder.detach();
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"install /t/a", "remove", "install /t/b", "remove"}));
}
