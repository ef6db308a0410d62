// Running an operation in a child process under limits that the test process
// itself must never have: a file-size limit (a write past it fails with EFBIG,
// as on a full disk) or an ordinary user's rights (so permissions apply when
// the tests run as root).
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

namespace korven::test {

inline constexpr int kChildCrashed = -1;
inline constexpr int kChildSucceeded = 200;
inline constexpr int kChildCantDropPrivileges = 201;

struct ChildLimits {
    std::optional<rlim_t> maxFileSize;
    bool unprivileged = false; // run as user nobody
};

// Runs operation in a child; its exit code (operation's result, 0..255),
// kChildCantDropPrivileges, or kChildCrashed.
int runInChild(const ChildLimits& limits, const std::function<int()>& operation);

// Runs operation in a child whose address space is bounded (RLIMIT_AS) by
// maxBytes: memory the operation may use. The bound is not applied in
// AddressSanitizer builds, whose shadow memory alone is larger.
int runInChildWithMemoryLimit(rlim_t maxBytes, const std::function<int()>& operation);
bool memoryLimitApplies();

// The number of "QZT" temporary files in dir.
size_t countTempFiles(const std::filesystem::path& dir);

} // namespace korven::test
