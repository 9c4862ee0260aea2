#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zorv::shell {

// Receives the reason when openWithSystem answers false, for the caller's
// log: this layer logs nothing itself.
using OpenProblem = std::function<void(const std::string& reason)>;

// Hands the text (a link such as "spotify:track:…", a file or a folder) to
// the desktop's registered program through `xdg-open`, found on PATH. The
// text is its one argument, never read by a shell. The child gets /dev/null
// as standard input and output (ours may be pipes to a host), keeps our
// standard error and nothing else, and is reaped in the background without
// being waited for.
//
// Refused without starting anything: an empty text, and one beginning with
// "-", which xdg-open would take as an option. False also when xdg-open is
// missing or cannot be started.
bool openWithSystem(std::string_view text, const OpenProblem& problem = {});

}  // namespace zorv::shell
