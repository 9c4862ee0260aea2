/*
 * Checks which documents folder wins when several sources name one, and how the text of a
 * user-dirs file is read. The first test changes the environment and the set folder step by step,
 * so an expectation there depends on what the lines above it left behind. The second hands texts
 * straight to the parser together with a home folder.
 */
#include "platform/documents/DocumentsFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using zorv::documents::documentsFolder;
using zorv::documents::parseUserDirsDocuments;
using zorv::documents::setDocumentsFolder;

namespace {

// Sets an environment variable (or unsets it, with nullopt) for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied, because a later setenv may make the pointer from getenv
        // invalid.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DocumentsFolder, TheSetFolderComesFirstThenTheVariableThenTheXdgFolder) {
    // Keeps a user-dirs file of the machine running the test out of the answer.
    ScopedVariable config("XDG_CONFIG_HOME", "/nonexistent-config");
    ScopedVariable home("HOME", "/home/player");
    ScopedVariable xdg("XDG_DOCUMENTS_DIR", std::nullopt);
    // The trailing slash is dropped from the answer: "/srv/docs/" gives "/srv/docs".
    ScopedVariable named(zorv::documents::kDocumentsVariable, "/srv/docs/");
    EXPECT_EQ(documentsFolder(), "/srv/docs");

    setDocumentsFolder("/tmp/test-docs");
    EXPECT_EQ(documentsFolder(), "/tmp/test-docs");
    // An empty path takes the set folder back, so the variable counts again.
    setDocumentsFolder("");
    EXPECT_EQ(documentsFolder(), "/srv/docs");

    ::unsetenv(zorv::documents::kDocumentsVariable);
    EXPECT_EQ(documentsFolder(), "/home/player/Documents") << "no user-dirs file: $HOME/Documents";
    ::setenv("XDG_DOCUMENTS_DIR", "/data/papers", 1);
    EXPECT_EQ(documentsFolder(), "/data/papers");
}

TEST(DocumentsFolder, UserDirsFileNamesTheDocumentsFolder) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A commented line is skipped, leading blanks are allowed, and a relative path or an unclosed
    // quote gives an empty answer.
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/p/Dokumente"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/old\"\n  XDG_DOCUMENTS_DIR=\"/mnt/docs\"\n", "/mnt/docs"},
        {"XDG_DOCUMENTS_DIR=\"relative/path\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseUserDirsDocuments(c.text, "/home/p"), c.expected) << c.text;
}

}  // namespace
