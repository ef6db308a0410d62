// Names as the module and the XI writers get them from every reader: the
// text up to the field's first zero byte, then zeros. Real patches keep
// bytes after the terminator ("acpiano\0" and the rest of an older name);
// copied with the name, trackers that show the whole field show them.
#include <cstring>
#include <functional>
#include <ostream>

#include "instruments/access/InstrumentFileTestHelpers.h"
#include "instruments/xi/XiHeaders.h"
#include "platform/BinaryFile.h"

namespace korven::test {
namespace {

std::string field22(const char* name) { return std::string(name, kXiNameLength); }
std::string padded(const std::string& text) { return text + std::string(kXiNameLength - text.size(), '\0'); }

// Bytes after a terminator, as freepats' acpiano.pat and its "C1(L)" wave have them.
const std::string kPatNameWithTail("acpiano\0\xd6\x13\xc3\x85zz", 13);
const std::string kWaveNameWithTail("C1(L)\0c", 7);

struct NameCase {
    const char* what;
    std::function<std::vector<uint8_t>()> file;
    std::string instrument; // the header's name field, zero-padded
    std::string sample;     // sample 0's header name field
    std::string shown;      // GetInstrumentName's text, when it differs from the header's
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

std::vector<uint8_t> patWithNames(const std::string& instrument, const std::string& wave) {
    PatSpec spec;
    spec.name = instrument;
    spec.waves = {patWave16({0, 1, 2})};
    spec.waves[0].name = wave;
    return makePat(spec);
}

const NameCase kNameCases[] = {
    {"PAT names with bytes after the terminator", [] { return patWithNames(kPatNameWithTail, kWaveNameWithTail); },
     "acpiano", "C1(L)", ""},
    {"PAT with an all-zero instrument name", [] { return patWithNames(std::string(16, '\0'), "wave"); }, "", "wave",
     ""},
    {"PAT names filling their fields", [] { return patWithNames("sixteen-chars-ab", "seven77"); }, "sixteen-chars-ab",
     "seven77", ""},
    {"SMP name with bytes after the terminator",
     [] {
         SmpSpec spec;
         spec.name = std::string("strings\0old sample name", 23);
         spec.values = {0, 100, 200};
         return makeSmp(spec);
     },
     "strings", "strings", ""},
    {"SMP name of 30 characters, cut to 22",
     [] {
         SmpSpec spec;
         spec.name = "abcdefghijklmnopqrstuvwxyz0123";
         spec.values = {0, 100};
         return makeSmp(spec);
     },
     "abcdefghijklmnopqrstuv", "abcdefghijklmnopqrstuv", "abcdefghijklmnopqrstuvwxyz0123"},
    {"XI names with bytes after the terminator",
     [] {
         XiSpec spec;
         spec.name = std::string("piano\0\x01\x02junk", 11);
         spec.samples = {xiSample8({0, 1}, std::string("s\0tail", 6))};
         return makeXi(spec);
     },
     "piano", "s", ""},
    {"IST names with bytes after the terminator",
     [] {
         IstSpec spec;
         spec.name = std::string("lead\0tail", 9);
         IstSample sample = istSample({0, 10, 20});
         sample.name = std::string("lead wave\0tail", 14);
         spec.samples = {sample};
         spec.notes = {IstNote{}};
         return makeIst(spec);
     },
     "lead", "lead wave", ""},
};

class ReaderNames : public InstrumentFileTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ReaderNames, AreZeroPaddedAfterTheirText) {
    const NameCase& c = GetParam();
    ASSERT_GT(open(c.file()), 0);
    InstrumentHeader instrument;
    ASSERT_EQ(GetInstrumentHeader(instrument), 1);
    EXPECT_EQ(field22(instrument.name), padded(c.instrument));
    SampleHeader sample;
    ASSERT_NE(GetSampleHeader(sample, 0), 0);
    EXPECT_EQ(field22(sample.name), padded(c.sample));
    // The names shown (browsers, the tool's listing) stop at the terminator as before.
    char shown[31] = {};
    ASSERT_EQ(GetInstrumentName(shown, 30), 1);
    EXPECT_EQ(std::string(shown), c.shown.empty() ? c.instrument : c.shown);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderNames, ::testing::ValuesIn(kNameCases));

TEST(XiNameField, EndsAtTheTextsFirstZeroByte) {
    const struct {
        std::string text;
        std::string field;
    } cases[] = {
        {"Piano", padded("Piano")},
        {std::string("Piano\0tail", 10), padded("Piano")},
        {std::string("\0tail", 5), padded("")},
        {"a name longer than twenty-two", "a name longer than twe"},
    };
    for (const auto& c : cases) {
        char field[kXiNameLength];
        std::memset(field, 0x55, sizeof field);
        setNameField(field, c.text);
        EXPECT_EQ(field22(field), c.field) << c.text;
    }
}

} // namespace
} // namespace korven::test
