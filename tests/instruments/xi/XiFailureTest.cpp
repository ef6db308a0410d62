// Failures while an XI is rewritten: whatever goes wrong, the user's XI stays
// byte for byte as it was and no temporary file is left behind. The failures
// are forced in a child process (file-size limit, no write permission), so
// the test process itself is never limited.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "XiTestFile.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/xi/XiOperations.h"
#include "platform/ErrorState.h"

using namespace korven;
using namespace korven::test;

namespace {

// Runs operation in a child process; its LastError on failure, kChildSucceeded on success.
int lastErrorInChild(const ChildLimits& limits, const std::function<int()>& operation) {
    return korven::test::runInChild(limits, [&] { return operation() ? kChildSucceeded : int(LastError); });
}

class XiFailure : public ::testing::Test {
protected:
    void SetUp() override {
        xi = dir.file("kit.xi");
        wave = dir.file("long.wav");
        original = buildXi("kit", {{namedSampleHeader("silent"), {}}, {namedSampleHeader("one"), countingBytes(500, 3)}});
        writeFile(xi, original);
        WaveWriter().format(1, 44100, 16).data16(countingSamples16(4000, 11)).writeTo(wave);
        info.total = info.dataLength = 8000;
        info.rate = 44100;
        info.is16Bit = info.isSigned = 1;
        info.dataOffset = 44;
    }
    void TearDown() override { ::chmod(dir.path().c_str(), 0700); }

    void expectUntouched() {
        EXPECT_EQ(readFile(xi), original);
        EXPECT_EQ(countTempFiles(dir.path()), 0u);
    }

    TempDir dir;
    std::string xi, wave;
    std::vector<uint8_t> original;
    WaveInfo info;
};

} // namespace

TEST_F(XiFailure, AShortWriteOfTheTemporaryFileLeavesTheXi) {
    const ChildLimits limits{2000, false}; // the new XI would be about 9 KB
    EXPECT_EQ(lastErrorInChild(limits, [&] { return AddSampleToXi(xi, 2, wave, info, 60); }), FileError::CantCreate);
    expectUntouched();
    EXPECT_EQ(lastErrorInChild(limits, [&] { return CreateXiFromWave(xi, wave, info, 60); }), FileError::CantCreate);
    expectUntouched();
    // Within the limit the same operation succeeds.
    EXPECT_EQ(lastErrorInChild({100000, false}, [&] { return AddSampleToXi(xi, 2, wave, info, 60); }), kChildSucceeded);
    EXPECT_EQ(parseXi(readFile(xi)).header.sampleCount, 3);
}

TEST_F(XiFailure, NoTemporaryFileInAReadOnlyDirectory) {
    ::chmod(xi.c_str(), 0644);
    ::chmod(dir.path().c_str(), 0555);
    const ChildLimits limits{{}, true};
    for (int pass = 0; pass < 2; ++pass) {
        const int code = lastErrorInChild(limits, [&] {
            const int result = pass == 0 ? AddSampleToXi(xi, 2, wave, info, 60) : ClearXiSample(xi, 1);
            // The message names the temporary file it could not create.
            if (!result && std::string(FileErrorText()) != "Can't create temp file - " + dir.path().string() + "/QZTXXXXXX")
                return 1;
            return result;
        });
        if (code == kChildCantDropPrivileges) GTEST_SKIP() << "can't run the child as an ordinary user";
        EXPECT_EQ(code, FileError::CantCreateTemp) << (pass == 0 ? "AddSampleToXi" : "ClearXiSample");
    }
    ::chmod(dir.path().c_str(), 0700);
    expectUntouched();
}

TEST_F(XiFailure, AReadOnlyXiIsNotReplaced) {
    ::chmod(xi.c_str(), 0444);
    ::chmod(dir.path().c_str(), 0777);
    const ChildLimits limits{{}, true};
    const int add = lastErrorInChild(limits, [&] { return AddSampleToXi(xi, 2, wave, info, 60); });
    if (add == kChildCantDropPrivileges) GTEST_SKIP() << "can't run the child as an ordinary user";
    EXPECT_EQ(add, FileError::CantCreate);
    EXPECT_EQ(lastErrorInChild(limits, [&] { return ClearXiSample(xi, 1); }), FileError::CantCreate);
    EXPECT_EQ(lastErrorInChild(limits, [&] { return CreateXiFromWave(xi, "New Drum XI", WaveInfo{}, -1); }),
              FileError::CantCreate);
    expectUntouched();
}
