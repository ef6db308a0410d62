// Every input that once made a reader crash, hang, leak or misbehave, kept in
// a folder named after its fuzz target and replayed through that target's
// entry. An input passes when the entry returns; the sanitizer build of the
// suite also checks that it touched no memory it does not own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "fuzz/FuzzEntries.h"

namespace fs = std::filesystem;
using namespace korven;

namespace {

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> inputs;
    const fs::path dir = fs::path(KORVEN_REGRESSION_DIR) / target;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

namespace korven::fuzz {
// Test names and failure messages show the target's name.
void PrintTo(const Entry& entry, std::ostream* os) { *os << entry.name; }
} // namespace korven::fuzz

namespace {

class Regression : public ::testing::TestWithParam<fuzz::Entry> {};

std::string entryName(const ::testing::TestParamInfo<fuzz::Entry>& info) { return info.param.name; }

} // namespace

TEST_P(Regression, EveryKeptInputIsHandled) {
    const fuzz::Entry& entry = GetParam();
    const std::vector<fs::path> inputs = inputsOf(entry.name);
    ASSERT_FALSE(inputs.empty()) << "no inputs under tests/regression/" << entry.name;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        const std::vector<uint8_t> bytes = test::readFile(input.string());
        entry.run(bytes.data(), bytes.size());
    }
}

// Inputs that every reader meets at its edges: nothing at all, one byte.
TEST_P(Regression, EmptyAndOneByteInputs) {
    const fuzz::Entry& entry = GetParam();
    const uint8_t one = 0;
    entry.run(&one, 0);
    entry.run(&one, 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, Regression,
                         ::testing::ValuesIn(fuzz::entries().begin(), fuzz::entries().end()), entryName);

// Each folder names a target, so that no kept input is silently skipped.
TEST(RegressionFolders, EachNamesATarget) {
    for (const auto& entry : fs::directory_iterator(KORVEN_REGRESSION_DIR))
        if (entry.is_directory()) {
            EXPECT_NE(fuzz::findEntry(entry.path().filename().string()), nullptr) << entry.path();
        }
}
