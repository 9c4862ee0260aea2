#pragma once

#include <functional>
#include <string>
#include <vector>

// The two steps of an update that belong to the system: checking that a
// downloaded installer package comes from the program's publisher, and
// starting the installer on it. The update download takes both as seams.
namespace zorv::installer {

// True when the package at the path may be started.
using PackageVerifier = std::function<bool(const std::string& packagePath)>;
// Starts the installer on the package without waiting for it; true when a
// process was started.
using InstallerLauncher = std::function<bool(const std::string& packagePath)>;

// There is no system check of installer packages here, so the default
// refuses every package: nothing downloaded is ever started unchecked.
bool refuseEveryPackage(const std::string& packagePath);

// The default launcher starts nothing.
bool startNoInstaller(const std::string& packagePath);

// A launcher that starts `command` (the program, found on PATH unless it
// holds a "/", then its arguments) with the package path as one more
// argument, never through a shell, with no descriptor of ours but the
// standard three. Answers false when the command is empty or cannot be
// started. The installer is not waited for: it outlives the program, which
// it usually replaces.
InstallerLauncher spawnInstaller(std::vector<std::string> command);

}  // namespace zorv::installer
