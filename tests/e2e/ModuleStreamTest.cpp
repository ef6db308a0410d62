// The command line's way of writing a module, streamed into its file as it
// is compiled, against the image the desktop application builds: over the
// e2e songs and several settings, the file holds the image byte for byte and
// the size reported is the file's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/E2eSupport.h"

using namespace korven;
using namespace korven::test;

namespace {

struct Variant {
    const char* name;
    std::function<void(Settings&)> adjust;
};

const Variant kVariants[] = {
    {"defaults", [](Settings&) {}},
    {"1/16 with every optimisation",
     [](Settings& s) {
         s.Quantize = 2;
         s.Optimization = OptRemoveDuplicatePatterns | OptRemoveUnusedDrumSamples | OptConvert16To8 | OptResample;
         s.Resample = 50;
     }},
    {"8 channels, no exact tempo, no tempo events",
     [](Settings& s) {
         s.ExactTempo = 0;
         s.Channels = 8;
         s.Tempo = 0;
     }},
};

class ModuleStream : public E2eTest {};

} // namespace

TEST_F(ModuleStream, TheStreamedFileIsTheCompiledImage) {
    const Settings base = settings;
    const std::vector<std::pair<const char*, SongFixture>> songs = {
        {"changing tempo", makeSong({{0, 500000}, {768, 400000}, {1536, 800000}}, 6)},
        {"steady, long", makeSteadySong(428571, 40)},
    };
    for (const auto& [song, fixture] : songs) {
        for (const Variant& v : kVariants) {
            settings = base;
            v.adjust(settings);
            E2eConversion c = convert(fixture);
            ASSERT_TRUE(c.conversion) << song << ", " << v.name;
            ASSERT_FALSE(c.module.empty());
            const std::string path = dir.file("streamed.xm");
            uint32_t bytes = 0;
            ASSERT_EQ(c.conversion->StreamAs(path, &bytes), 1) << song << ", " << v.name;
            EXPECT_EQ(readFile(path), c.module) << song << ", " << v.name;
            EXPECT_EQ(bytes, c.module.size()) << song << ", " << v.name;
        }
    }
}
