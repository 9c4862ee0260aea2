/*
 * Supplies ready-made callbacks for installing a package: two that answer false to everything, and
 * a launcher that starts a given command with the package path as its last argument.
 */
#include "platform/installer/Installer.h"

#include <spawn.h>
#include <sys/types.h>

extern char** environ;

namespace zorv::installer {

bool refuseEveryPackage(const std::string&) { return false; }

bool startNoInstaller(const std::string&) { return false; }

InstallerLauncher spawnInstaller(std::vector<std::string> command) {
    return [command = std::move(command)](const std::string& packagePath) {
        if (command.empty() || command.front().empty())
            return false;
        std::vector<std::string> arguments = command;
        arguments.push_back(packagePath);
        std::vector<char*> argv;
        // argv points into the strings of arguments, which must not change until the spawn
        // returns.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return false;
        // The child keeps only descriptors 0, 1 and 2.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        pid_t pid = 0;
        const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // True means the process was started, not that the installation succeeded.
        return started == 0;
    };
}

}  // namespace zorv::installer
