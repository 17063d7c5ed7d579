#pragma once
// Other programs the benchmarks run or time, as child processes.
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchrun {

// Runs the command (found on PATH) with its output to /dev/null; false when it cannot
// start or fails (or, with anyExit, only when it cannot start or is killed).
inline bool Run(std::vector<std::string> args, bool anyExit = false) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = 0;
    const bool started =
        posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started || ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status)) return false;
    return anyExit || WEXITSTATUS(status) == 0;
}

} // namespace benchrun
