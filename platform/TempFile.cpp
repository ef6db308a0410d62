#include "TempFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

namespace korven {

namespace {

// The open temporary files, for the signal handler: fixed storage, so that
// the handler reads no memory that a thread may be freeing. A slot is Free,
// being Filled by create(), or Used.
enum SlotState : int { Free = 0, Filling = 1, Used = 2 };
constexpr int kSignalSlots = 256;
struct SignalSlot {
    std::atomic<int> state{Free};
    char path[PATH_MAX] = {}; // zero-initialised: the table lies in .bss and costs no page until used
};
SignalSlot gSlots[kSignalSlots];

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A file is made and listed with the signals blocked on its thread, and
// counted in gCreating meanwhile; the handler (running on another thread)
// first sets gEnding, which stops every later creation, then waits until no
// creation is under way, so that each file made before the end is in the
// list when the handler reads it. Both are sequentially consistent: a
// creation either sees gEnding or is seen in gCreating.
std::atomic<int> gCreating{0};
std::atomic<bool> gEnding{false};
void (*gCreateHook)() = nullptr;

extern "C" void removeTempFilesAndEnd(int sig) {
    const int saved = errno;
    gEnding.store(true);
    while (gCreating.load() != 0) ::sched_yield();
    for (SignalSlot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == Used) ::unlink(slot.path);
    // End the process as the signal would have.
    ::signal(sig, SIG_DFL);
    errno = saved;
    ::raise(sig);
}

// Installs the handler for each signal whose disposition is the default one:
// a program that handles or ignores a signal itself keeps its choice.
void installSignalCleanup() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sig : kCleanedSignals) {
            struct sigaction current {};
            if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction action {};
            action.sa_handler = removeTempFilesAndEnd;
            sigemptyset(&action.sa_mask);
            for (int other : kCleanedSignals) sigaddset(&action.sa_mask, other);
            // No SA_RESETHAND: a second signal during the clean-up, on another
            // thread, must clean up too rather than end the process at once.
            action.sa_flags = 0;
            ::sigaction(sig, &action, nullptr);
        }
    });
}

sigset_t cleanedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanedSignals) sigaddset(&set, sig);
    return set;
}

int registerForSignals(const char* path, size_t size) {
    if (size >= PATH_MAX) return -1;
    for (int i = 0; i < kSignalSlots; ++i) {
        int expected = Free;
        if (!gSlots[i].state.compare_exchange_strong(expected, Filling, std::memory_order_acq_rel)) continue;
        std::memcpy(gSlots[i].path, path, size + 1);
        gSlots[i].state.store(Used, std::memory_order_release);
        return i;
    }
    return -1; // all taken: the file is still removed on every other way out
}

// Makes the file of the template name (mkostemp) and lists it for the
// handler as one step that the cleaned signals cannot split: -1 with errno
// when it can't, or once the process is ending. Nothing here allocates, as
// the handler may have stopped another thread inside the allocator.
int createListedFile(char* name, size_t size, int& slot) {
    const sigset_t cleaned = cleanedSignals();
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &cleaned, &previous);
    gCreating.fetch_add(1);
    int fd = -1;
    if (gEnding.load()) {
        errno = EINTR;
    } else {
        fd = ::mkostemp(name, O_CLOEXEC);
        if (fd >= 0 && gCreateHook) gCreateHook();
        if (fd >= 0) slot = registerForSignals(name, size);
    }
    const int saved = errno;
    gCreating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return fd;
}

void unregisterForSignals(int& slot) {
    if (slot >= 0) gSlots[slot].state.store(Free, std::memory_order_release);
    slot = -1;
}

std::string markedPrefix() { return std::string(kTempFilePrefix) + kTempFileMarker; }

// The process id in a name of this program's form, 0 when it has not that form.
pid_t pidOfTempName(const std::string& name) {
    const std::string prefix = markedPrefix();
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    size_t i = prefix.size();
    uint64_t pid = 0;
    size_t digits = 0;
    // Ten digits are enough for the largest accepted id, 2147483647, and keep the sum far from
    // overflowing 64 bits.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && digits < 10; ++i, ++digits)
        pid = pid * 10 + uint64_t(name[i] - '0');
    // After the digits there must be "_" and exactly six more characters: "QZTkv1234_a1B2c3" gives
    // 1234, while "QZTkv1234_a1B2" gives 0.
    if (digits == 0 || i >= name.size() || name[i] != '_' || name.size() - i - 1 != 6) return 0;
    if (pid == 0 || pid > uint64_t(INT32_MAX)) return 0;
    return pid_t(pid);
}

// Signal 0 delivers nothing and only checks the process. An error other than ESRCH, such as EPERM
// for another user's process, still means that it exists.
bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

constexpr time_t kStaleSeconds = 24 * 60 * 60;

} // namespace

void setTempFileCreateHookForTesting(void (*hook)()) { gCreateHook = hook; }

bool isStaleTempFile(const std::string& directory, const std::string& name) {
    const pid_t pid = pidOfTempName(name);
    if (pid == 0 || pid == ::getpid()) return false;
    struct stat st {};
    const std::string path = (directory.empty() ? std::string(".") : directory) + "/" + name;
    // lstat does not follow links, so a symbolic link with a matching name is never taken for a
    // temporary file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::time(nullptr) - st.st_mtime < kStaleSeconds) return false;
    // If an unrelated process has since received the same id, the file counts as in use and stays
    // for a later sweep.
    return !processRuns(pid);
}

int removeStaleTempFiles(const std::string& dir) {
    const std::string prefix = markedPrefix();
    const std::string directory = dir.empty() ? "." : dir;
    DIR* d = ::opendir(directory.c_str());
    if (!d) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (isStaleTempFile(directory, name) && ::unlink((directory + "/" + name).c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)), file_(std::move(other.file_)), fd_(std::exchange(other.fd_, -1)),
      keep_(other.keep_), signalSlot_(std::exchange(other.signalSlot_, -1)) {
    // An empty path makes remove() do nothing, so the file is deleted by its new owner alone.
    other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        // Deletes the file this object still held before its path is overwritten.
        remove();
        path_ = std::move(other.path_);
        other.path_.clear();
        file_ = std::move(other.file_);
        fd_ = std::exchange(other.fd_, -1);
        keep_ = other.keep_;
        signalSlot_ = std::exchange(other.signalSlot_, -1);
    }
    return *this;
}

bool TempFile::create(const std::string& dir) {
    remove();
    keep_ = false;
    installSignalCleanup();
    removeStaleTempFiles(dir);
    std::string name = dir;
    if (!name.empty() && name.back() != '/') name += '/';
    name += markedPrefix() + std::to_string(::getpid()) + "_XXXXXX";
    int fd = createListedFile(name.data(), name.size(), signalSlot_);
    if (fd < 0) return false;
    if (!file_.adoptDescriptor(fd, BinaryFile::Mode::ReadWrite)) {
        int saved = errno;
        ::close(fd);
        ::unlink(name.c_str());
        unregisterForSignals(signalSlot_);
        errno = saved;
        return false;
    }
    fd_ = fd;
    path_ = std::move(name);
    return true;
}

bool TempFile::sync() {
    if (!file_.isOpen()) return false;
    // The flush must come first, because fsync only covers data that has already reached the
    // kernel.
    if (!file_.flush() || file_.failed()) return false;
    // A full disk on a network filesystem may only show here.
    return ::fsync(fd_) == 0;
}

bool TempFile::close() {
    if (!file_.isOpen()) return !file_.failed();
    file_.close();
    fd_ = -1;
    return !file_.failed();
}

void TempFile::keep() {
    keep_ = true;
    // Once the file is to stay, the handler must no longer find its path.
    unregisterForSignals(signalSlot_);
}

void TempFile::remove() {
    if (path_.empty() || keep_) return;
    file_.close();
    fd_ = -1;
    ::unlink(path_.c_str());
    // The slot is freed only after the unlink, so a signal arriving in between still finds the
    // file listed.
    unregisterForSignals(signalSlot_);
    path_.clear();
}

} // namespace korven
