// A finished conversion put together by hand for the module writer: header,
// patterns, instrument codes and the instrument files in a temporary
// directory, without running a conversion pass.
//
//   WriterRig rig(2);                       // 2 channels, 1 pattern
//   rig.addProgram(0, makeXi({xiSample16(values)}));
//   rig.settings.Optimization = OptConvert16To8;
//   ASSERT_EQ(rig.check(), 1);
//   ASSERT_EQ(rig.compile(), 1);
//   XmModuleData m = parseXm(rig.bytes());
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/module/ConversionStats.h"
#include "engine/module/ModuleImage.h"
#include "engine/module/PatternStore.h"
#include "engine/module/XmHeader.h"
#include "engine/module/XmWriter.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/TempDir.h"
#include "platform/ErrorState.h"
#include "settings/Settings.h"
#include "support/XmImage.h"

namespace korven::test {

// LastError read outside the test bodies (GCC 12's null sanitizer misreads
// an inlined thread_local access).
[[gnu::noinline]] inline int writerLastError() { return LastError; }
[[gnu::noinline]] inline std::string writerLastErrorName() { return LastErrorName; }

struct WriterRig {
    explicit WriterRig(uint16_t channels = 2, uint16_t patternCount = 1) {
        settings = defaultSettings();
        settings.Optimization = 0;
        settings.PruneSamples = 0; // the rig's patterns play no note: every sample is written
        const char name[20] = "Writer Rig";
        header = makeXmHeader(name, patternCount);
        header.channels = channels;
        header.defaultSpeed = 6;
        header.defaultBpm = 125;
        for (uint16_t i = 0; i < patternCount; ++i) header.order[i] = uint8_t(i);
        patterns.create(patternCount, channels);
    }

    // The next XM instrument plays program's file (written into the directory).
    std::string addProgram(int program, const std::vector<uint8_t>& file, const std::string& ext = "xi") {
        const std::string path = dir.file("program" + std::to_string(program) + "." + ext);
        writeFile(path, file);
        setText(settings.ProgramInst[program], path);
        addCode(uint8_t(program + 1));
        return path;
    }
    std::string addDrumKit(int kit, const std::vector<uint8_t>& file) {
        const std::string path = dir.file("kit" + std::to_string(kit) + ".xi");
        writeFile(path, file);
        setText(settings.DrumInst[kit], path);
        addCode(uint8_t(kDrumKitCodeBase + kit));
        return path;
    }
    void addCode(uint8_t code) {
        stats.instrumentCode[++instruments] = code;
        stats.instruments = uint16_t(instruments);
        header.instruments = uint16_t(instruments);
    }

    int check() { return CheckModuleInstruments(settings, stats); }
    ModuleSource source() const { return ModuleSource{header, patterns, stats, settings}; }
    int compile() { return CompileModule(source(), image); }
    std::vector<uint8_t> bytes() const { return {image.data(), image.data() + image.size()}; }
    XmModuleData parsed() const { return parseXm(bytes()); }

    TempDir dir;
    Settings settings;
    XmHeader header;
    PatternStore patterns;
    ConversionStats stats;
    ModuleImage image;
    int instruments = 0;
};

// Values of a smooth waveform (a triangle of the given peak and period).
inline std::vector<int> triangle(size_t count, int peak, int period = 200) {
    std::vector<int> v(count);
    for (size_t i = 0; i < count; ++i) {
        const int phase = int(i % size_t(period));
        const int half = period / 2;
        const int rise = phase < half ? phase : period - phase;
        v[i] = -peak + 2 * peak * rise / half;
    }
    return v;
}

} // namespace korven::test
