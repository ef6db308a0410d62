// Memory that runs out in korven-convert is an error of the run, with a
// message, never an abort: in the main thread (the run fails), in a --jobs
// worker (that file fails, the others are converted). The allocator that
// fails on request is preloaded (preload/FailingNew.cpp), which a sanitizer
// build's own allocator does not allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "fixtures/TempDir.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"

using namespace korven;
using namespace korven::test;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPreloadWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPreloadWorks = false;
#else
constexpr bool kPreloadWorks = true;
#endif
#else
constexpr bool kPreloadWorks = true;
#endif

} // namespace

TEST(OutOfMemory, AFailedAllocationIsAnErrorOfTheRunNeverAnAbort) {
    if (!kPreloadWorks) GTEST_SKIP() << "a sanitizer's allocator can't be replaced by a preloaded one";
    TempDir root;
    const fs::path work = root.path() / "work";
    fs::create_directories(work);
    const InstrumentFiles files = writeInstrumentFiles(root);
    const std::string patches = (root.path() / "set.kvp").string();
    ASSERT_EQ(WritePatchSet(e2eSettings(files), patches), ReplaceStatus::Ok);
    for (const char* name : {"a.mid", "b.mid", "c.mid"}) makeSong({{0, 500000}}, 2).midi.save((work / name).string());
    const std::vector<std::string> args = {"--no-settings", "--patches", patches, "--jobs", "2",
                                           "a.mid",         "b.mid",     "c.mid"};
    const std::string preload = std::string("LD_PRELOAD=") + KORVEN_FAILING_NEW;

    // Served in full, the run converts all three.
    const CliResult whole = runCli(args, work, {}, {preload});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;

    // The settings record (over 256 KB) is allocated once for the run, then
    // once per file: the first failure ends the run, a later one its file.
    struct Case {
        int nth;
        int exitCode;
        const char* message;
        const char* where;
    };
    const Case cases[] = {
        {1, 3, "korven-convert: out of memory", "err"},
        {2, 1, "Conversion Error: Can't allocate the required memory", "out"},
        {3, 1, "Conversion Error: Can't allocate the required memory", "out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nth);
        for (const char* name : {"a.XM", "b.XM", "c.XM"}) fs::remove(work / name);
        const CliResult r = runCli(args, work, {}, {preload, "KORVEN_TEST_FAIL_NEW=262144 " + std::to_string(c.nth)});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err; // -1: it was ended by a signal (an abort)
        EXPECT_TRUE(contains(std::string(c.where) == "err" ? r.err : r.out, c.message)) << r.out << r.err;
    }
}
