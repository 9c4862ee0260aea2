#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ipc/OwnedFd.h"

// Where the servers of this user keep their sockets, and how a pipe name
// becomes a socket file there.
//
// The folder is $XDG_RUNTIME_DIR/zorv-fx when that variable names a folder
// that is ours and closed to others, else <temporary folder>/zorv-fx-<uid>.
// It is made with mode 0700, and one that exists already is taken only when
// it is a real folder (not a link), owned by us and closed to every other
// user, so nobody else can reach our sockets or plant one of theirs.
//
// A server of pipe name N listens on "<N encoded>@<time>-<pid>-<count>",
// the suffix unique to the process and the server and ordered by creation
// (the monotonic clock, in fixed-width hexadecimal), so the files of one
// name sort oldest first. The encoding keeps letters, digits, blank, "-",
// "_" and "." and writes every other byte as "%XX": no page-given name can
// name a path, and "@" never occurs in an encoded name.
namespace zorv::ipc {

// The longest path a socket address holds (sun_path without its zero).
inline constexpr std::size_t kMaxSocketPathBytes = 107;

// The file-name form of a pipe name; nothing for "", "." and "..".
std::optional<std::string> encodePipeName(std::string_view name);

// The socket folder, opened after its checks.
struct SocketFolder {
    OwnedFd fd;
    std::string path;
};

// Finds (and with `create`, makes) the folder. Nothing when there is none
// or it fails a check; `why` then says what is wrong.
std::optional<SocketFolder> openSocketFolder(bool create, std::string& why);

// "<encoded>@": what the file names of one pipe name begin with.
std::string socketFilePrefix(const std::string& encoded);
// Whether `fileName` is a server's socket of that prefix.
bool isSocketFileOf(std::string_view fileName, std::string_view prefix);
// A new server's file name: unique in the process and on the machine, and
// sorting after every file made before it.
std::string newSocketFileName(const std::string& encoded);
// Whether the sockets of `encoded` fit a socket address in `folder`
// (counting the name a server binds before it is ready).
bool fitsSocketAddress(const std::string& folder, const std::string& encoded);

}  // namespace zorv::ipc
