// Temporary files never outlive their save: they are deleted on every way
// out, also when the process is ended by SIGINT, SIGTERM or SIGHUP in the
// middle of a write, and a later save beside them removes those that a
// killed process left (older than a day, their process gone). The file that
// the save replaces is intact in every case.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/SafeReplace.h"
#include "platform/TempFile.h"
#include "support/ChildProcess.h"

using namespace korven;
using korven::test::countTempFiles;
using korven::test::readTextFile;
using korven::test::TempDir;
using korven::test::writeTextFile;
namespace fs = std::filesystem;

namespace {

// A process id that no process has: ids stay below pid_max.
pid_t pidThatNeverRuns() {
    std::ifstream in("/proc/sys/kernel/pid_max");
    long max = 4194304;
    in >> max;
    return pid_t(max);
}

void makeOld(const std::string& path, time_t age) {
    const time_t then = ::time(nullptr) - age;
    const timeval times[2] = {{then, 0}, {then, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

constexpr time_t kTwoDays = 2 * 24 * 60 * 60;

// Runs a save of "new" over dir/target that stops half-way by raising sig;
// the child's wait status.
int saveInterruptedBy(int sig, const std::string& target) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        SafeReplace replace(target);
        if (!replace.isOpen()) ::_exit(1);
        replace.file().writeAll("half of the new", 15);
        replace.file().flush();
        ::raise(sig);
        ::_exit(2); // not reached: the signal ends the process
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

TEST(TempFile, NamesCarryTheMarkerAndTheProcessId) {
    TempDir dir;
    TempFile t;
    ASSERT_TRUE(t.create(dir.path().string()));
    const std::string name = fs::path(t.path()).filename().string();
    const std::string expected = "QZTkv" + std::to_string(::getpid()) + "_";
    EXPECT_EQ(name.rfind(expected, 0), 0u) << name;
    EXPECT_EQ(name.size(), expected.size() + 6) << name;
}

TEST(TempFile, InterruptedSavesLeaveNoTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        const std::string target = dir.file("song.XM");
        writeTextFile(target, "the old module");
        const int status = saveInterruptedBy(sig, target);
        ASSERT_TRUE(WIFSIGNALED(status)) << sig << " status " << status;
        EXPECT_EQ(WTERMSIG(status), sig); // the process still ends as the signal says
        EXPECT_EQ(countTempFiles(dir.path()), 0u) << sig;
        EXPECT_EQ(readTextFile(target), "the old module") << sig;
    }
}

TEST(TempFile, ASaveRemovesOnlyStaleTemporaryFilesOfThisProgram) {
    TempDir dir;
    const std::string dead = std::to_string(pidThatNeverRuns());
    const std::string alive = std::to_string(::getpid());
    struct Case {
        std::string name;
        time_t age;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"QZTkv" + dead + "_a1B2c3", kTwoDays, true},   // killed long ago
        {"QZTkv" + dead + "_x1B2c3", 60, false},        // too recent: its save may be on another host
        {"QZTkv" + alive + "_a1B2c3", kTwoDays, false}, // this process's own
        {"QZTkv" + dead + "_a1B2c", kTwoDays, false},   // not of this program's form
        {"QZTkv" + dead + "_a1B2c3d", kTwoDays, false},
        {"QZTkv_a1B2c3", kTwoDays, false},
        {"QZTa1B2c3", kTwoDays, false}, // another program's, or an older form
        {"song.QZTkv" + dead + "_a1B2c3", kTwoDays, false},
    };
    for (const Case& c : cases) {
        writeTextFile(dir.file(c.name), "x");
        makeOld(dir.file(c.name), c.age);
    }
    fs::create_directory(dir.file("QZTkv" + dead + "_d1r2c3")); // a directory is never removed
    makeOld(dir.file("QZTkv" + dead + "_d1r2c3"), kTwoDays);

    writeTextFile(dir.file("song.XM"), "old");
    ASSERT_EQ(writeFileSafely(dir.file("song.XM"), std::string_view("new")), ReplaceStatus::Ok);
    EXPECT_EQ(readTextFile(dir.file("song.XM")), "new");
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.file("QZTkv" + dead + "_d1r2c3")));
    EXPECT_EQ(removeStaleTempFiles(dir.path().string()), 0);
}

// A process that was killed (SIGKILL cannot be caught) leaves its temporary
// file; once it is a day old, the next save beside it removes it.
TEST(TempFile, TheTemporaryFileOfAKilledSaveIsRemovedByALaterOne) {
    TempDir dir;
    const std::string target = dir.file("song.XM");
    writeTextFile(target, "the old module");
    ASSERT_TRUE(WIFSIGNALED(saveInterruptedBy(SIGKILL, target)));
    ASSERT_EQ(countTempFiles(dir.path()), 1u);
    std::string left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("QZT", 0) == 0) left = e.path().string();
    EXPECT_EQ(readTextFile(target), "the old module");
    EXPECT_EQ(removeStaleTempFiles(dir.path().string()), 0); // not a day old yet
    makeOld(left, kTwoDays);
    ASSERT_EQ(writeFileSafely(target, std::string_view("new")), ReplaceStatus::Ok);
    EXPECT_EQ(countTempFiles(dir.path()), 0u);
    EXPECT_EQ(readTextFile(target), "new");
}

namespace {

std::string gHookDir;
pthread_t gMainThread;

// Hooks called between making a temporary file and listing it: the signal
// comes at the worst moment, to this thread or to another one.
void signalTheProcess() { ::kill(::getpid(), SIGTERM); }
void signalTheMainThread() { ::pthread_kill(gMainThread, SIGINT); }

// A child that creates a temporary file in gHookDir with `hook` set, on its
// main thread or on a second one; its wait status.
int createSignalledAtTheWorstMoment(void (*hook)(), bool onASecondThread) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        setTempFileCreateHookForTesting(hook);
        gMainThread = ::pthread_self();
        auto create = [] {
            TempFile t;
            if (!t.create(gHookDir)) ::_exit(1);
            // Held open: a signal still pending must find it listed.
            for (;;) ::pause();
        };
        if (onASecondThread) {
            std::thread worker(create);
            worker.join(); // the signal ends the process while the worker holds its file
        } else {
            create();
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

// A signal that arrives between making a temporary file and listing it for
// the clean-up waits until the file is listed (on the thread that makes it),
// and a handler on another thread waits for the creation to end: either way
// the file is removed.
TEST(TempFile, ASignalWhileAFileIsBeingMadeStillRemovesIt) {
    struct Case {
        const char* what;
        void (*hook)();
        bool onASecondThread;
        int signal;
    };
    const Case cases[] = {
        {"to the process, on the creating thread", signalTheProcess, false, SIGTERM},
        {"to the process, with a second thread creating", signalTheProcess, true, SIGTERM},
        {"to the main thread while another creates", signalTheMainThread, true, SIGINT},
    };
    for (const Case& c : cases) {
        for (int run = 0; run < 10; ++run) {
            TempDir dir;
            gHookDir = dir.path().string();
            const int status = createSignalledAtTheWorstMoment(c.hook, c.onASecondThread);
            ASSERT_TRUE(WIFSIGNALED(status)) << c.what << " status " << status;
            EXPECT_EQ(WTERMSIG(status), c.signal) << c.what;
            EXPECT_EQ(countTempFiles(dir.path()), 0u) << c.what << ", run " << run;
        }
    }
}
