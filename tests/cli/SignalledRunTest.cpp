// A --jobs run ended by SIGINT, SIGTERM or SIGHUP leaves no temporary file,
// wherever in the run the signal lands. The signal is sent when the summary
// has shown a given number of files (a point in the run's own progress, not
// in time), a different one in each run, while eight threads convert and
// write the others.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "settings/PatchSetFile.h"
#include "support/ChildProcess.h"
#include "support/E2eSupport.h"

using namespace korven;
using namespace korven::test;
namespace fs = std::filesystem;

namespace {

constexpr int kSongs = 24;
constexpr int kRuns = 30;

// Starts korven-convert with args in cwd, its standard output on a pipe.
pid_t startCli(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& home, int& out) {
    std::vector<std::string> env = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                                    "LC_ALL=C", "PATH=/usr/bin:/bin",
                                    "KORVEN_DATA_DIR=" + (home / ".no-data").string()};
    std::vector<std::string> argv = {KORVEN_CONVERT_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(null, 0);
        ::dup2(pipeFds[1], 1);
        ::dup2(null, 2);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    out = pipeFds[0];
    return pid;
}

// Reads the summary until `files` files have been reported (a file's report
// starts with its name, its figures are indented); false at its end.
bool waitForReports(int fd, int files) {
    int seen = 0;
    bool lineStart = true;
    char c;
    while (seen < files) {
        if (::read(fd, &c, 1) != 1) return false;
        if (lineStart && c != ' ') ++seen;
        lineStart = c == '\n';
    }
    return true;
}

void drain(int fd) {
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {}
}

size_t tempFilesBelow(const fs::path& dir) {
    size_t n = countTempFiles(dir);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_directory()) n += countTempFiles(e.path());
    return n;
}

} // namespace

TEST(SignalledRun, NoTemporaryFileOutlivesASignalledJobsRun) {
    TempDir root;
    const fs::path work = root.path() / "work", home = root.path() / "home";
    fs::create_directories(work / "songs");
    fs::create_directories(home / ".config");
    fs::create_directories(home / ".no-data");
    const InstrumentFiles files = writeInstrumentFiles(root);
    const std::string patches = (root.path() / "set.kvp").string();
    ASSERT_EQ(WritePatchSet(e2eSettings(files), patches), ReplaceStatus::Ok);
    for (int i = 0; i < kSongs; ++i)
        makeSong({{0, 500000}}, 4 + 4 * (i % 4))
            .midi.save((work / "songs" / ("s" + std::to_string(100 + i) + ".mid")).string());

    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    int signalled = 0;
    size_t left = 0;
    for (int run = 0; run < kRuns; ++run) {
        fs::remove_all(work / "out");
        fs::create_directories(work / "out");
        int out = -1;
        const pid_t pid =
            startCli({"--no-settings", "--patches", patches, "--jobs", "8", "--output-dir", "out", "songs"}, work, home,
                     out);
        ASSERT_GT(pid, 0);
        const int sig = signals[run % 3];
        // Run 0 is signalled before any file is reported, the others after
        // 1, 2, ... files: each lands at another point of the run.
        const bool beforeTheEnd = waitForReports(out, run % kSongs);
        if (beforeTheEnd) ::kill(pid, sig);
        drain(out);
        ::close(out);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), sig) << "run " << run;
            ++signalled;
        }
        const size_t here = tempFilesBelow(work);
        EXPECT_EQ(here, 0u) << "run " << run << ", signal " << sig;
        left += here;
    }
    EXPECT_EQ(left, 0u);
    // How many runs the signal ended before they finished (the others had
    // written every module by then): shown, not asserted.
    RecordProperty("SignalledRuns", signalled);
}
