// The set-up the command-line suites share: a working directory and a home
// inside a temporary directory, the end-to-end instrument files and the
// patch set that maps them (set.kvp), and korven-convert run from there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "fixtures/TempDir.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"

namespace korven::test {

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        work = root.path() / "work";
        home = root.path() / "home";
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(home);
        files = writeInstrumentFiles(root);
        patches = (root.path() / "set.kvp").string();
        ASSERT_EQ(WritePatchSet(e2eSettings(files), patches), ReplaceStatus::Ok);
    }
    CliResult run(const std::vector<std::string>& args) { return runCli(args, work, home); }

    TempDir root;
    std::filesystem::path work, home;
    InstrumentFiles files;
    std::string patches;
};

} // namespace korven::test
