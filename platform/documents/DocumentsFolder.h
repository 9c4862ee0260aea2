#pragma once

#include <string>

namespace zorv::documents {

// The environment variable that names the documents folder in place of the
// user's own (development machines, tests, a portable set-up).
inline constexpr const char* kDocumentsVariable = "ZORV_DOCUMENTS";

// The user's documents folder, without a trailing '/', asked afresh on every
// call, in this order:
//   1. the folder set by setDocumentsFolder (tests);
//   2. ZORV_DOCUMENTS when set and not empty;
//   3. the XDG documents folder: XDG_DOCUMENTS_DIR from the environment, else
//      from user-dirs.dirs in the XDG configuration folder ($HOME expanded);
//   4. $HOME/Documents (the password database's home when HOME is unset).
// The folder need not exist; nothing is created.
std::string documentsFolder();

// Puts a folder in place of every other source until cleared with an empty
// text. Safe from any thread.
void setDocumentsFolder(const std::string& folder);

// The XDG documents folder from the text of a user-dirs.dirs file, with
// $HOME replaced by home; empty when the file does not name one. For tests.
std::string parseUserDirsDocuments(const std::string& text, const std::string& home);

}  // namespace zorv::documents
