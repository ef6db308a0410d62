// Times two commands against each other in paired, interleaved rounds: each
// round runs side A and side B once (in alternating order, so that neither
// always runs on the cache state the other leaves), and the ratio A / B of
// that round is one observation. The medians, the spread of the ratios and
// each side's peak memory are printed at the end.
//
//   korven-paired-times [--rounds N] [--warmup N] [--label-a NAME] [--label-b NAME]
//                       [--prep-a CMD... ;] --run-a CMD... ; [--run-a CMD... ;]
//                       [--prep-b CMD... ;] --run-b CMD... ; [--run-b CMD... ;]
//
// A side's --run commands run one after the other inside its timed interval,
// measured with the monotonic clock around their spawn and wait, so that no
// other process runs inside it; its --prep commands run untimed just before.
// Commands are run directly (searched in PATH), not through a shell.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Command = std::vector<std::string>;

struct Side {
    std::string label;
    std::vector<Command> prep;
    std::vector<Command> run;
};

struct Measurement {
    double seconds = 0;
    double cpuSeconds = 0; // user + system of the side's commands
    long peakKib = 0;      // the largest peak resident size among them
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "korven-paired-times: %s\n", why);
    std::fprintf(stderr, "usage: korven-paired-times [--rounds N] [--warmup N] [--label-a NAME] [--label-b NAME]\n"
                         "         [--prep-a CMD... ;] --run-a CMD... ; [--prep-b CMD... ;] --run-b CMD... ;\n");
    std::exit(2);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs one command to its end; false (with a message) when it can't be
// started or does not exit with 0.
bool runCommand(const Command& command, Measurement* into) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0) {
        std::fprintf(stderr, "korven-paired-times: can't run %s: %s\n", argv[0], std::strerror(err));
        return false;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("korven-paired-times: wait4");
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "korven-paired-times: %s failed (status %d)\n", argv[0], status);
        return false;
    }
    if (into) {
        into->cpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        into->peakKib = std::max(into->peakKib, long(usage.ru_maxrss));
    }
    return true;
}

bool runSide(const Side& side, Measurement& m) {
    for (const Command& c : side.prep)
        if (!runCommand(c, nullptr)) return false;
    m = Measurement{};
    const double start = now();
    for (const Command& c : side.run)
        if (!runCommand(c, &m)) return false;
    m.seconds = now() - start;
    return true;
}

// The value at fraction q of the sorted values, interpolated between neighbours.
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - double(low));
}

Command takeCommand(int& i, int argc, char** argv) {
    Command c;
    for (++i; i < argc && std::strcmp(argv[i], ";") != 0; ++i) c.push_back(argv[i]);
    if (i >= argc) usage("a command is not ended by ';'");
    if (c.empty()) usage("an empty command");
    return c;
}

int positive(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v > 100000) usage("a count must be a number from 0 to 100000");
    return int(v);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 15, warmup = 1;
    Side a{"A", {}, {}}, b{"B", {}, {}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue) rounds = positive(argv[++i]);
        else if (arg == "--warmup" && hasValue) warmup = positive(argv[++i]);
        else if (arg == "--label-a" && hasValue) a.label = argv[++i];
        else if (arg == "--label-b" && hasValue) b.label = argv[++i];
        else if (arg == "--prep-a") a.prep.push_back(takeCommand(i, argc, argv));
        else if (arg == "--run-a") a.run.push_back(takeCommand(i, argc, argv));
        else if (arg == "--prep-b") b.prep.push_back(takeCommand(i, argc, argv));
        else if (arg == "--run-b") b.run.push_back(takeCommand(i, argc, argv));
        else usage(("unknown argument " + arg).c_str());
    }
    if (a.run.empty() || b.run.empty()) usage("both sides need a --run command");
    if (rounds < 1) usage("at least one round");

    Measurement ma, mb;
    for (int w = 0; w < warmup; ++w)
        if (!runSide(a, ma) || !runSide(b, mb)) return 1;

    std::vector<double> ta, tb, ratios, cpuA, cpuB;
    std::vector<double> peakA, peakB;
    for (int r = 0; r < rounds; ++r) {
        // Even rounds run A first, odd rounds B first.
        const bool aFirst = r % 2 == 0;
        if (!runSide(aFirst ? a : b, aFirst ? ma : mb) || !runSide(aFirst ? b : a, aFirst ? mb : ma)) return 1;
        ta.push_back(ma.seconds);
        tb.push_back(mb.seconds);
        ratios.push_back(ma.seconds / mb.seconds);
        cpuA.push_back(ma.cpuSeconds);
        cpuB.push_back(mb.cpuSeconds);
        peakA.push_back(double(ma.peakKib));
        peakB.push_back(double(mb.peakKib));
        std::printf("round %2d: %s %.4f s, %s %.4f s, ratio %.3f\n", r + 1, a.label.c_str(), ma.seconds,
                    b.label.c_str(), mb.seconds, ratios.back());
    }
    std::printf("%s: median %.4f s [%.4f..%.4f], cpu %.4f s, peak RSS %.1f MiB\n", a.label.c_str(), quantile(ta, 0.5),
                quantile(ta, 0), quantile(ta, 1), quantile(cpuA, 0.5), quantile(peakA, 0.5) / 1024.0);
    std::printf("%s: median %.4f s [%.4f..%.4f], cpu %.4f s, peak RSS %.1f MiB\n", b.label.c_str(), quantile(tb, 0.5),
                quantile(tb, 0), quantile(tb, 1), quantile(cpuB, 0.5), quantile(peakB, 0.5) / 1024.0);
    std::printf("ratio %s / %s over %d paired rounds: median %.3f, quartiles %.3f..%.3f, range %.3f..%.3f\n",
                a.label.c_str(), b.label.c_str(), rounds, quantile(ratios, 0.5), quantile(ratios, 0.25),
                quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1));
    return 0;
}
