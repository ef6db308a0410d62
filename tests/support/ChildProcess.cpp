/*
 * Forks a child, applies the limits there so that the test process keeps its own, and turns the
 * way the child ended into a return value.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korven::test {

namespace {
constexpr uid_t kNobody = 65534;
}

int runInChild(const ChildLimits& limits, const std::function<int()>& operation) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (limits.maxFileSize) {
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
            const rlimit limit{*limits.maxFileSize, *limits.maxFileSize};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // The group is changed first, because a process that has given up root may no longer
        // change it.
        if (limits.unprivileged && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kChildCantDropPrivileges);
        ::_exit(operation());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code; -1 cannot clash with a real one, which is 0 to
    // 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildCrashed;
}

bool memoryLimitApplies() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

int runInChildWithMemoryLimit(rlim_t maxBytes, const std::function<int()>& operation) {
    // The limit is set inside the operation, hence after the fork.
    return runInChild({}, [&] {
        if (memoryLimitApplies()) {
            const rlimit limit{maxBytes, maxBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        return operation();
    });
}

size_t countTempFiles(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind("QZT", 0) == 0) ++n;
    return n;
}

} // namespace korven::test
