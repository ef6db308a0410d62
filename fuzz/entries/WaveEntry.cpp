// The WAVE reader with each of its processing options, and the WAVE-to-XI
// conversion that follows it: an XI the conversion writes must read back.
#include <filesystem>

#include "ScratchFiles.h"
#include "fuzz/FuzzEntries.h"
#include "instruments/access/InstrumentFile.h"
#include "instruments/formats/WaveReader.h"
#include "instruments/xi/WaveToXi.h"

namespace korven::fuzz {

namespace {

// Off, each option alone, all of them, and the extreme trigger levels.
constexpr WaveReadOptions kOptionSets[] = {
    {0, 0, false, false}, {10, 0, false, false}, {0, 10, false, false}, {0, 0, true, false},
    {0, 0, false, true},  {5, 5, true, true},    {100, 100, true, true}, {1, 99, false, true},
};

void checkInfo(const WaveInfo& info, size_t fileSize) {
    if (info.is16Bit != 0 && info.is16Bit != 1) broken("a width that is neither 8 nor 16 bits");
    // The offset is widened to 64 bits before the addition, so a huge offset plus length can't
    // wrap round to a small sum and pass.
    if (uint64_t(info.dataOffset) + info.dataLength > fileSize) broken("used data past the end of the file");
    // A negative loopStart skips this check. Otherwise loopEnd is known to be at least loopStart,
    // so not negative, by the time it is cast to unsigned; a loop ending exactly at dataLength
    // passes.
    if (info.loopStart >= 0 && (info.loopEnd < info.loopStart || uint32_t(info.loopEnd) > info.dataLength))
        broken("a loop outside the used data");
}

} // namespace

void fuzzWave(const uint8_t* data, size_t size) {
    const std::string path = writeScratch("fuzz.wav", data, size);
    (void)IsWaveFile(path);
    for (const WaveReadOptions& options : kOptionSets) {
        WaveInfo info;
        if (ReadWaveInfo(path, info, options)) checkInfo(info, size);
    }
    const WaveToXiReport quiet{[](const std::string&, const std::string&) {}, [](const SampleConvFigures&) {}};
    const std::string xi = xiPathForWave(path);
    std::error_code ec;
    // The scratch name is the same for every input, so an XI left by an earlier one must go before
    // the conversion, or it could be taken for this input's result. The error_code overload keeps
    // a failed removal from throwing.
    std::filesystem::remove(xi, ec);
    if (!ConvertWaveToXi(path, kOptionSets[5], 48, quiet)) return;
    const InstrumentFileGuard file(xi);
    if (!file.opened() || DetectInstrumentFormat() != 1) broken("a converted WAVE is no XI");
    SampleHeader header;
    const int result = GetSampleHeader(header, 0);
    if (result == 0) broken("the converted sample does not read back");
    const uint16_t flags = ReaderFlagsOf(result, header);
    if (SeekSampleData(0)) {
        const bool sixteenBit = (flags & Sample16Bit) != 0;
        // The header gives the length in bytes, while the readers count samples: 400 bytes of
        // 16-bit data make 200 samples, of 8-bit data 400.
        const int count = int(header.length.get() >> (sixteenBit ? 1 : 0));
        (void)(sixteenBit ? ReadSamples16(count, flags) : ReadSamples8(count, flags));
    }
}

} // namespace korven::fuzz
