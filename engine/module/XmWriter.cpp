#include "XmWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <vector>

#include "ConversionErrorCodes.h"
#include "ModuleFileSink.h"
#include "ModuleInstrumentName.h"
#include "ModuleSink.h"
#include "PatternPacking.h"
#include "instruments/access/InstrumentFile.h"
#include "platform/ErrorState.h"
#include "platform/FileIdentity.h"
#include "platform/Progress.h"
#include "platform/SafeReplace.h"

namespace korven {

namespace {

constexpr uint32_t kCopyBatch = 20000;

// What the writer decided for one sample of an instrument.
struct SamplePlan {
    int64_t sourceSamples = -1; // L: samples to read from the file, <= 0 for none
    uint32_t targetBytes = 0;   // T: data length after resampling, 0 when not resampling
    uint16_t flags = 0;         // ReaderFlags for the reads
    uint16_t option = 0;        // the sample's option word
};

// Halves the data of a 16-bit sample that is written as 8 bits.
void convertHeaderTo8Bit(SampleHeader& h) {
    h.length = h.length.get() / 2;
    h.loopStart = h.loopStart.get() / 2;
    h.loopLength = h.loopLength.get() / 2;
    h.type = uint8_t(h.type & ~Sample16Bit);
}

// A loop lies inside the sample as written: one that starts at or after its
// end is no loop, one that runs past its end stops there. Players would
// otherwise read past the sample or refuse it.
void keepLoopInsideSample(SampleHeader& h) {
    const uint32_t length = h.length.get();
    const uint32_t start = h.loopStart.get();
    if (start >= length) {
        if (start == 0 && h.loopLength.get() == 0) return;
        h.loopStart = 0;
        h.loopLength = 0;
        h.type = uint8_t(h.type & ~SampleLoopMask);
        return;
    }
    h.loopLength = std::min(h.loopLength.get(), length - start);
}

// Shortens the sample to percent of its length and lowers its tuning by the
// same ratio, so that it still plays at its pitch.
void resampleHeader(SampleHeader& h, uint16_t percent) {
    const unsigned shift = (h.type & Sample16Bit) ? 1 : 0;
    h.length = ResampledLength(h.length, shift, percent);
    h.loopStart = ResampledLength(h.loopStart, shift, percent);
    h.loopLength = ResampledLength(h.loopLength, shift, percent);
    int32_t t = int32_t(h.relativeNote) * 128 + h.finetune;
    t -= int32_t(std::trunc(1536.0L * std::log2(100.0L / percent)));
    const int32_t relative = t / 128;
    h.relativeNote = int8_t(relative);
    h.finetune = int8_t(t - 128 * relative);
}

// The source positions k = trunc(pos + step), pos = 0, step, 2 step, ...,
// while pos + step <= length. pos steps in extended precision as the format
// demands; k follows it by comparison, which finds the same integer as a
// truncating conversion without the cost of one per sample.
class SteppedPositions {
public:
    SteppedPositions(int64_t length, uint16_t percent) : length_(length), step_(100.0L / percent) {}
    bool next(int64_t& k) {
        const long double end = pos_ + step_;
        if (!(end <= (long double)length_)) return false;
        while ((long double)(k_ + 1) <= end) ++k_;
        pos_ = end;
        k = k_;
        return true;
    }

private:
    int64_t length_;
    long double step_;
    long double pos_ = 0;
    int64_t k_ = 0;
};

// Stores n changes wrapped to the sample's width, 16-bit ones low byte
// first. The pointers never overlap, which lets the compiler store many at
// a time.
template <bool Source16>
void storeWrapped(const int32_t* __restrict changes, int n, uint8_t* __restrict out) {
    for (int i = 0; i < n; ++i) {
        if constexpr (Source16) {
            out[2 * i] = uint8_t(changes[i]);
            out[2 * i + 1] = uint8_t(changes[i] >> 8);
        } else {
            out[i] = uint8_t(changes[i]);
        }
    }
}

// Copies one sample's value changes into the module. XM sample data are
// differences that wrap in the sample's width, so a copy that takes every
// source value at its own width writes each change wrapped and rebuilds the
// values exactly. Resampling (which sums changes over several values) and
// the conversion to 8 bits clip each change to the target width instead and
// carry the excess into the next one, so that the rebuilt waveform stays on
// track.
class SampleCopier {
public:
    SampleCopier(ModuleSink& out, const SamplePlan& plan) : out_(out), plan_(plan) {}

    bool copy() {
        const bool source16 = (plan_.flags & Sample16Bit) != 0;
        const bool to8 = source16 && (plan_.option & kOptionTo8Bit);
        const uint16_t percent = ResamplePercent(plan_.option);
        const bool resample = (plan_.option & kOptionResample) != 0;
        bool ok;
        if (resample && percent != 100) {
            SteppedPositions positions(plan_.sourceSamples, percent);
            ok = source16 ? (to8 ? stepped<true, true>(positions) : stepped<true, false>(positions))
                          : stepped<false, false>(positions);
        } else {
            ok = source16 ? (to8 ? every<true, true>() : every<true, false>()) : every<false, false>();
        }
        if (!ok) return false;
        return produced_ >= plan_.targetBytes || out_.appendZeros(plan_.targetBytes - uint32_t(produced_));
    }

private:
    // The output side of a resampling or 8-bit copy: clips each change to
    // the target width, carries the excess into the next one, and batches
    // the bytes.
    template <bool Source16, bool To8>
    class Emitter {
    public:
        static constexpr uint32_t kWidth = Source16 && !To8 ? 2 : 1;

        explicit Emitter(SampleCopier& copier) : copier_(copier), batch_(kCopyBatch + kWidth) {}

        bool put(int32_t change) {
            constexpr int32_t limit = Source16 ? 0x8000 : 0x80;
            int32_t v = change + carry_;
            carry_ = 0;
            if (v > limit - 1) {
                carry_ = v - (limit - 1);
                v = limit - 1;
            } else if (v < -limit) {
                carry_ = v + limit;
                v = -limit;
            }
            uint8_t* const out = batch_.data();
            if constexpr (To8) {
                acc_ += v;
                const int32_t d = std::clamp((acc_ >> 8) - prev_, -128, 127);
                prev_ += d;
                out[fill_++] = uint8_t(d);
            } else if constexpr (Source16) {
                out[fill_++] = uint8_t(v);
                out[fill_++] = uint8_t(v >> 8);
            } else {
                out[fill_++] = uint8_t(v);
            }
            produced_ += kWidth;
            if (fill_ < kCopyBatch) return true;
            return flush();
        }
        bool flush() {
            const bool ok = copier_.flush(batch_.data(), fill_);
            fill_ = 0;
            return ok;
        }
        uint64_t produced() const { return produced_; }

    private:
        SampleCopier& copier_;
        std::vector<uint8_t> batch_;
        uint32_t fill_ = 0;
        uint64_t produced_ = 0;
        int32_t carry_ = 0, acc_ = 0, prev_ = 0;
    };

    // A resampled sample never gets more data than its header states.
    uint64_t byteLimit() const { return (plan_.option & kOptionResample) ? plan_.targetBytes : UINT64_MAX; }

    // Every source sample in turn: the changes are read in runs. Only the
    // conversion to 8 bits changes the width and needs the clip.
    template <bool Source16, bool To8>
    bool every() {
        if constexpr (!To8) return copyAsStored<Source16>();
        else return everyTo8Bits();
    }

    bool everyTo8Bits() {
        Emitter<true, true> out(*this);
        constexpr int kRun = 1024;
        int32_t run[kRun];
        uint64_t left = std::min<uint64_t>(uint64_t(plan_.sourceSamples), byteLimit() / out.kWidth);
        while (left > 0) {
            const int n = int(std::min<uint64_t>(left, kRun));
            ReadSampleChanges16(run, n, plan_.flags);
            for (int i = 0; i < n; ++i)
                if (!out.put(run[i])) return false;
            left -= uint64_t(n);
        }
        produced_ = out.produced();
        return out.flush();
    }

    // Every source sample at its own width: the wrapped changes go straight
    // into the module, a run at a time, and messages are pumped about every
    // 20 000 bytes as with the batches.
    template <bool Source16>
    bool copyAsStored() {
        constexpr uint32_t kWidth = Source16 ? 2 : 1;
        constexpr int kRun = 1024;
        int32_t run[kRun];
        uint64_t left = std::min<uint64_t>(uint64_t(plan_.sourceSamples), byteLimit() / kWidth);
        uint32_t sincePump = 0;
        while (left > 0) {
            const int n = int(std::min<uint64_t>(left, kRun));
            if (Source16) ReadSampleChanges16(run, n, plan_.flags);
            else ReadSampleChanges8(run, n, plan_.flags);
            uint8_t* out = out_.grow(uint32_t(n) * kWidth);
            if (!out) return false;
            storeWrapped<Source16>(run, n, out);
            produced_ += uint64_t(n) * kWidth;
            left -= uint64_t(n);
            sincePump += uint32_t(n) * kWidth;
            if (sincePump >= kCopyBatch) {
                PumpMessage();
                sincePump = 0;
            }
        }
        if (sincePump != 0) PumpMessage();
        return true;
    }

    // Stepped source positions: one change over each step.
    template <bool Source16, bool To8>
    bool stepped(SteppedPositions& positions) {
        Emitter<Source16, To8> out(*this);
        const uint64_t maxBytes = byteLimit();
        int64_t last = 0, k = 0;
        while (positions.next(k) && out.produced() + out.kWidth <= maxBytes) {
            const int count = int(k - last);
            last = k;
            if (!out.put(Source16 ? ReadSamples16(count, plan_.flags) : ReadSamples8(count, plan_.flags))) return false;
        }
        produced_ = out.produced();
        return out.flush();
    }

    bool flush(const uint8_t* bytes, uint32_t n) {
        if (n == 0) return true;
        if (!out_.append(bytes, n)) return false;
        PumpMessage();
        return true;
    }

    ModuleSink& out_;
    const SamplePlan& plan_;
    uint64_t produced_ = 0;
};

class InstrumentWriter {
public:
    InstrumentWriter(const ModuleSource& source, ModuleSink& out, size_t& optionIndex)
        : src_(source), out_(out), optionIndex_(optionIndex) {}

    int write(uint8_t code, int8_t octaveShift) {
        code_ = code;
        octaveShift_ = octaveShift;
        if (!OpenModuleInstrument(src_.settings, code)) return 0;
        const InstrumentFileGuard file;
        return writeOpen();
    }

private:
    int writeOpen() {
        const int count = std::min(GetSampleCount(), kDrumKitSamples);
        InstrumentHeader ih{};
        GetInstrumentHeader(ih, src_.header.defaultBpm); // vibrato timed for the module's first tempo
        nameModuleInstrument(ih, src_.settings, code_);
        // The header states as many samples as headers follow it, also for a
        // file with more samples than a module instrument holds.
        ih.sampleCount = uint16_t(count);
        const size_t firstOption = optionIndex_;
        std::vector<SamplePlan> plans(static_cast<size_t>(count));
        std::vector<SampleHeader> headers(static_cast<size_t>(count));
        std::vector<bool> written(static_cast<size_t>(count));
        const std::vector<bool> kept = moduleWrittenSamples(src_.settings, src_.stats, code_, count);
        for (int s = 0; s < count; ++s) {
            prepareSampleHeader(s, kept[size_t(s)], plans[size_t(s)], headers[size_t(s)]);
            written[size_t(s)] = plans[size_t(s)].sourceSamples > 0;
        }
        ModuleNoteMap(ih.body.noteMap, written, isDrumKitCode(code_));
        if (octaveShift_ != 0) moveOctaves(ih, headers);
        if (!out_.append(&ih, sizeof ih)) return 0;
        for (const SampleHeader& h : headers)
            if (!out_.append(&h, sizeof h)) return 0;
        optionIndex_ = firstOption;
        for (int s = 0; s < count; ++s) {
            SeekSampleData(s);
            PumpMessage();
            const SamplePlan& plan = plans[size_t(s)];
            if (plan.sourceSamples <= 0) continue;
            if (!SampleCopier(out_, plan).copy()) return 0;
            ++optionIndex_;
        }
        return 1;
    }

    // The cells play this instrument octaveShift_ octaves low: every sample
    // is tuned that much higher and note n takes the sample of the note it stands for.
    void moveOctaves(InstrumentHeader& ih, std::vector<SampleHeader>& headers) const {
        const int semitones = 12 * octaveShift_;
        const auto original = std::to_array(ih.body.noteMap);
        for (int n = 0; n < 96; ++n) ih.body.noteMap[n] = original[size_t(std::min(n + semitones, 95))];
        for (SampleHeader& h : headers) h.relativeNote = int8_t(std::clamp(int(h.relativeNote) + semitones, -128, 127));
    }

    uint16_t currentOption() const {
        const auto& options = src_.stats.sampleOptions;
        return optionIndex_ < options.size() ? options[optionIndex_] : 0;
    }

    // The header as the module holds it and the plan of the copy.
    // kept: whether moduleWrittenSamples writes the sample. A dropped drum
    // sample and a pruned one are written as an empty header.
    void prepareSampleHeader(int s, bool kept, SamplePlan& plan, SampleHeader& h) {
        const int result = ReadModuleSampleHeader(h, s);
        plan.flags = ReaderFlagsOf(result, h);
        plan.sourceSamples = int64_t(sourceSampleCount(h));
        const bool pruned = !kept && plan.sourceSamples > 0;
        if (pruned || droppedDrumSample(src_.settings, src_.stats, code_, s)) {
            plan.sourceSamples = -1;
            h = SampleHeader{};
        }
        plan.option = currentOption();
        if (plan.sourceSamples > 0) {
            if ((plan.option & kOptionTo8Bit) && (h.type & Sample16Bit)) convertHeaderTo8Bit(h);
            if (plan.option & kOptionResample) {
                resampleHeader(h, ResamplePercent(plan.option));
                plan.targetBytes = h.length;
            }
        }
        keepLoopInsideSample(h);
        if (plan.sourceSamples > 0) ++optionIndex_;
    }

    const ModuleSource& src_;
    ModuleSink& out_;
    size_t& optionIndex_;
    uint8_t code_ = 0;
    int8_t octaveShift_ = 0;
};

bool appendPattern(ModuleSink& out, const Pattern& pattern, std::vector<uint8_t>& work) {
    const uint32_t packed = packPattern(pattern, work.data());
    uint8_t header[9] = {};
    writeLe32(header, 9);             // header length
    header[4] = 0;                    // packing type
    writeLe16(header + 5, pattern.rows());
    writeLe16(header + 7, uint16_t(packed));
    return out.append(header, sizeof header) && out.append(work.data(), packed);
}

// The most the image can take: the header, every pattern packed at five
// bytes a cell, every instrument with 16 sample headers, and the sample data
// that the instrument check found (8-bit conversion and resampling only
// shorten them).
uint64_t imageSizeBound(const ModuleSource& src, int instruments) {
    uint64_t patternBytes = 0;
    for (const Pattern& pattern : src.patterns) patternBytes += 9 + uint64_t(pattern.rows()) * pattern.channels() * 5;
    const uint64_t instrumentBytes = sizeof(InstrumentHeader) + uint64_t(kDrumKitSamples) * sizeof(SampleHeader);
    return sizeof(XmHeader) + patternBytes + uint64_t(instruments) * instrumentBytes + src.stats.sampleDataBytes;
}

// The module's bytes in file order: the header, the patterns, then each
// instrument with its samples. 1, or 0 with LastError set.
int writeModule(const ModuleSource& src, ModuleSink& out) {
    const LongInstrumentReads wholeSamples;
    const int instruments = src.stats.instrumentCodeCount();
    ProgInt progress(int16_t(src.patterns.size() + size_t(instruments) + 1), "Compiling XM");
    if (!out.append(&src.header, sizeof src.header)) return 0;
    progress.Step();

    std::vector<uint8_t> work(size_t(kMaxPatternRows) * std::max<uint16_t>(src.patterns.channels(), 1) * 5);
    for (const Pattern& pattern : src.patterns) {
        PumpMessage();
        if (!appendPattern(out, pattern, work)) return 0;
        progress.Step();
    }
    size_t optionIndex = 0;
    for (int n = 1; n <= instruments; ++n) {
        PumpMessage();
        if (!InstrumentWriter(src, out, optionIndex).write(src.stats.instrumentCode[n], src.stats.octaveShift[n]))
            return 0;
        progress.Step();
    }
    return 1;
}

} // namespace

int CompileModule(const ModuleSource& src, ModuleImage& image) {
    if (image.built()) return 1;
    // One allocation for the whole image; if it fails, the image grows step
    // by step and fails where memory really runs out.
    image.reserve(uint32_t(std::min<uint64_t>(imageSizeBound(src, src.stats.instrumentCodeCount()), UINT32_MAX)));
    ModuleImageSink sink(image);
    return writeModule(src, sink);
}

std::string modulePathFor(const std::string& midiPath) {
    // Only a dot in the file name starts an extension: "a.b/tune" is
    // "a.b/tune.XM", not "a.XM" in the parent directory.
    const size_t separator = midiPath.find_last_of('/');
    const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
    const size_t dot = midiPath.rfind('.');
    const bool extension = dot != std::string::npos && dot > nameStart;
    return (extension ? midiPath.substr(0, dot) : midiPath) + ".XM";
}

int SaveModule(const ModuleSource& src, ModuleImage& image) {
    return SaveModuleTo(src, image, modulePathFor(src.settings.MidiFile));
}

namespace {

// A MIDI file named tune.XM, or a module path naming the MIDI file through
// another name or a link: writing would destroy the song. True (with
// LastError set) when modulePath is the MIDI file.
bool modulePathIsInput(const ModuleSource& src, const std::string& modulePath) {
    const std::string midiPath = src.settings.MidiFile;
    if (!sameFile(modulePath, midiPath)) return false;
    setLastError(ConvErrReplacesInput, modulePath + " is " + midiPath);
    return true;
}

// Puts the complete temporary file in the module's place. 1, or 0 with
// LastError set (the temporary file is gone).
int commitModule(SafeReplace& out, const std::string& modulePath) {
    const ReplaceStatus status = out.commit();
    if (status == ReplaceStatus::Ok) return 1;
    setLastSystemError(status == ReplaceStatus::WriteFailed ? ConvErrWriteFile : ConvErrCreateFile, modulePath,
                       out.error());
    return 0;
}

} // namespace

int SaveModuleTo(const ModuleSource& src, ModuleImage& image, const std::string& modulePath) {
    if (modulePathIsInput(src, modulePath)) {
        image.release();
        return 0;
    }
    if (!CompileModule(src, image)) {
        image.release();
        return 0;
    }
    SafeReplace out(modulePath);
    if (!out.isOpen()) {
        image.release();
        setLastSystemError(ConvErrCreateFile, modulePath, out.error());
        return 0;
    }
    const bool written = out.file().writeAll(image.data(), image.size());
    const int writeErrno = errno;
    image.release();
    if (!written) {
        setLastSystemError(ConvErrWriteFile, modulePath, writeErrno);
        return 0; // out's destructor removes the temporary file
    }
    return commitModule(out, modulePath);
}

int StreamModuleTo(const ModuleSource& src, const std::string& modulePath, uint32_t* moduleBytes) {
    if (modulePathIsInput(src, modulePath)) return 0;
    SafeReplace out(modulePath);
    if (!out.isOpen()) {
        setLastSystemError(ConvErrCreateFile, modulePath, out.error());
        return 0;
    }
    ModuleFileSink sink(out.file(), modulePath);
    // On any failure out's destructor removes the temporary file.
    if (!writeModule(src, sink) || !sink.finish()) return 0;
    if (!commitModule(out, modulePath)) return 0;
    if (moduleBytes) *moduleBytes = uint32_t(sink.size());
    return 1;
}

} // namespace korven
