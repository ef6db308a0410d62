// Streaming the module into its file as it is compiled: the file holds
// exactly the image that CompileModule builds, also when the module is
// several times the sink's buffer, and every failure (the module path is the
// MIDI file, no file can be made, a write fails part way, an instrument
// can't be read) reports its own code and leaves the module already there
// byte for byte as it was, with no temporary file behind. Write failures are
// forced in a child process under a file-size limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "XmWriterTestSupport.h"
#include "engine/module/ConversionErrorCodes.h"
#include "engine/module/ModuleFileSink.h"
#include "support/ChildProcess.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

namespace fs = std::filesystem;

// A conversion whose module (two 16-bit instruments, one with a sample of
// `samples` values) is written to <dir>/songs/TUNE.XM.
class XmStream : public ::testing::Test {
protected:
    void build(size_t samples) {
        rigOwned = std::make_unique<WriterRig>();
        songs = rig().dir.path() / "songs";
        fs::create_directory(songs);
        rig().addProgram(0, makeXi({xiSample16(triangle(samples, 25000)), xiSample8(triangle(3000, 100))}));
        rig().addProgram(1, makeXi({xiSample16(triangle(5000, 9000, 50))}));
        setText(rig().settings.MidiFile, (songs / "TUNE.MID").string());
        ASSERT_EQ(rig().check(), 1);
        module = (songs / "TUNE.XM").string();
    }
    std::vector<uint8_t> compiled() {
        ModuleImage image;
        EXPECT_EQ(CompileModule(rig().source(), image), 1);
        return {image.data(), image.data() + image.size()};
    }
    void placeOldModule() {
        old = std::vector<uint8_t>(1000, 0xAB);
        writeFile(module, old);
    }
    void expectOldModuleIntact() {
        EXPECT_EQ(readFile(module), old);
        EXPECT_EQ(countTempFiles(songs), 0u);
    }
    // StreamModuleTo in a child process with a file-size limit: its
    // LastError on failure, kChildSucceeded on success.
    int streamUnderLimit(rlim_t maxFileSize) {
        return runInChild({maxFileSize, false},
                          [&] { return StreamModuleTo(rig().source(), module) ? kChildSucceeded : writerLastError(); });
    }

    WriterRig& rig() { return *rigOwned; }

    std::unique_ptr<WriterRig> rigOwned;
    fs::path songs;
    std::string module;
    std::vector<uint8_t> old;
};

} // namespace

TEST_F(XmStream, TheFileIsTheCompiledImageAtEverySize) {
    // Smaller than the sink's buffer, and several buffers with a part left.
    for (size_t samples : {size_t(2000), size_t(3 * ModuleFileSink::kBufferSize / 2 + 777)}) {
        build(samples);
        placeOldModule();
        const std::vector<uint8_t> image = compiled();
        uint32_t bytes = 0;
        ASSERT_EQ(StreamModuleTo(rig().source(), module, &bytes), 1) << samples;
        EXPECT_EQ(readFile(module), image) << samples;
        EXPECT_EQ(bytes, image.size());
        EXPECT_FALSE(rig().image.built()) << "streaming builds no image";
        EXPECT_EQ(countTempFiles(songs), 0u);
    }
    expectPlayersAccept(readFile(module), {2, 1, 1, 2, 3});
}

TEST_F(XmStream, AFailedWriteKeepsTheModuleThatIsThere) {
    build(3 * ModuleFileSink::kBufferSize / 2);
    placeOldModule();
    const std::vector<uint8_t> image = compiled();
    ASSERT_GT(image.size(), 2 * ModuleFileSink::kBufferSize);
    // Refused at the first buffer, and after one buffer went to the file.
    for (rlim_t limit : {rlim_t(16384), rlim_t(ModuleFileSink::kBufferSize + 4096)}) {
        EXPECT_EQ(streamUnderLimit(limit), ConvErrWriteFile) << limit;
        expectOldModuleIntact();
    }
    EXPECT_EQ(streamUnderLimit(rlim_t(image.size() + 4096)), kChildSucceeded);
    EXPECT_EQ(readFile(module), image);
}

TEST_F(XmStream, FailuresBeforeAnyByteIsWritten) {
    build(2000);
    placeOldModule();
    struct Case {
        const char* what;
        std::function<std::string()> prepare; // the module path to stream to
        int code;
    };
    const Case cases[] = {
        {"the module path is the MIDI file",
         [&] {
             setText(rig().settings.MidiFile, module);
             return module;
         },
         ConvErrReplacesInput},
        {"no directory for the file", [&] { return (songs / "no such dir" / "TUNE.XM").string(); }, ConvErrCreateFile},
        {"an instrument file is gone",
         [&] {
             fs::remove(rig().settings.ProgramInst[1]);
             return module;
         },
         ConvErrOpenInstrument},
    };
    for (const Case& c : cases) {
        setText(rig().settings.MidiFile, (songs / "TUNE.MID").string());
        const std::string path = c.prepare();
        setLastError(0, "");
        EXPECT_EQ(StreamModuleTo(rig().source(), path), 0) << c.what;
        EXPECT_EQ(writerLastError(), c.code) << c.what;
        expectOldModuleIntact();
    }
}

// A thread reuses its last sink's buffer for the next; two sinks alive at
// once on one thread (a module written while another is) keep their own.
TEST(ModuleFileSink, SinksAliveAtOnceKeepTheirOwnBytes) {
    TempDir dir;
    const auto bytesOf = [](uint8_t seed, size_t n) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 13 + i / 251);
        return v;
    };
    const size_t n = ModuleFileSink::kBufferSize + 12345;
    const std::vector<uint8_t> a = bytesOf(1, n), b = bytesOf(2, n);
    for (int round = 0; round < 2; ++round) { // the second round runs on the kept buffers
        BinaryFile fa(dir.file("a.bin"), BinaryFile::Mode::Create), fb(dir.file("b.bin"), BinaryFile::Mode::Create);
        {
            ModuleFileSink sa(fa, "a.bin");
            ModuleFileSink sb(fb, "b.bin");
            for (size_t at = 0; at < n; at += 1000) {
                const uint32_t k = uint32_t(std::min<size_t>(1000, n - at));
                ASSERT_TRUE(sa.append(a.data() + at, k));
                uint8_t* to = sb.grow(k);
                ASSERT_NE(to, nullptr);
                std::copy(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + k), to);
            }
            ASSERT_TRUE(sa.finish());
            ASSERT_TRUE(sb.finish());
            EXPECT_EQ(sa.size(), n);
        }
        fa.close();
        fb.close();
        EXPECT_EQ(readFile(dir.file("a.bin")), a) << round;
        EXPECT_EQ(readFile(dir.file("b.bin")), b) << round;
    }
}
