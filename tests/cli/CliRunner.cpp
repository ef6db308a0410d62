/*
 * Runs the converter as a child process and collects its exit code and both output streams. runCli
 * prepares the argument and environment arrays, forks, sends the child's output to two files under
 * the home directory, waits, then reads and removes them. The names of those files are fixed, so
 * two runs that share a home must not overlap.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "fixtures/TempDir.h"

#ifndef KORVEN_CONVERT_EXE
#error "KORVEN_CONVERT_EXE must name the korven-convert executable"
#endif

namespace korven::test {

CliResult runCli(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::filesystem::path& home, const std::vector<std::string>& extraEnv) {
    const std::filesystem::path h = home.empty() ? cwd : home;
    const std::filesystem::path outPath = h / ".cli-stdout", errPath = h / ".cli-stderr";
    const std::filesystem::path noData = h / ".no-data";
    std::filesystem::create_directories(noData);
    std::filesystem::create_directories(h / ".config");

    // This list replaces the inherited environment, so variables of the test process do not reach
    // the child.
    std::vector<std::string> env = {"HOME=" + h.string(), "XDG_CONFIG_HOME=" + (h / ".config").string(), "LC_ALL=C",
                                    "PATH=/usr/bin:/bin", "KORVEN_DATA_DIR=" + noData.string()};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<std::string> argv = {KORVEN_CONVERT_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    // These hold pointers into argv and env, so neither may change once they are filled. execve
    // needs the null at the end of each.
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit leaves without flushing the stdio buffers copied from the parent, which would
        // otherwise be written twice.
        if (in < 0 || out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    CliResult r;
    int status = 0;
    // A failed fork, or a child ended by a signal, leaves exitCode at -1.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = readTextFile(outPath.string());
    r.err = readTextFile(errPath.string());
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace korven::test
