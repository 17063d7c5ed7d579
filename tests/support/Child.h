#pragma once
// Runs a piece of a test in a child process (POSIX): as the unprivileged user "nobody"
// (root opens any file, so a denial needs another user), and with a deadline of its own,
// so that a read that never ends fails the test instead of hanging it.
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Returns what f returned, or why the child ended. The deadline is generous: sanitizers are slow.
inline std::string InChild(const std::function<std::string()>& f, bool asNobody = false) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::alarm(60);
        std::string text;
        if (asNobody && ::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            text = "cannot drop root";
        else text = f();
        (void)!::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    return text;
}
