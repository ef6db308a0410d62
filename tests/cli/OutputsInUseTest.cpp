// No subcommand of korven-convert writes over a file its run reads: the
// MIDI file, the settings file, the patch set and its instruments, the
// SoundFont and its cached import, a WAVE, a TiMidity++ or UltraSound
// configuration. The files are compared by device and inode, so that a link
// or another spelling is caught, and the refusal comes before anything is
// written. A device, FIFO or standard output given to -o is written into and
// stays what it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CliFixture.h"
#include "CliRunner.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/Sf2Writer.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "sets/SoundFont.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;
namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0, kAllFailed = 3;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

Sf2Fixture oneTone() {
    Sf2Fixture f;
    Sf2FixtureSample s;
    s.frames = sineFrames(40, 50);
    s.loopStart = 400;
    s.loopEnd = 1600;
    f.samples.push_back(s);
    f.instruments.push_back({"tone", {}, {{{{GenSampleModes, 1}}, 0}}});
    f.presets.push_back({"Tone", 0, 0, {}, {{{}, 0}}});
    return f;
}

mode_t fileType(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

class OutputsInUse : public CliFixture {
protected:
    void SetUp() override {
        CliFixture::SetUp();
        if (HasFatalFailure()) return;
        makeSong({{0, 500000}}, 2).midi.save((work / "song.mid").string());
        writeTextFile((work / "my.ini").string(), "[Config]\nChannels=8\n");
        writeFile((work / "set.sf2").string(), oneTone().bytes());
        writeFile((work / "acpiano.pat").string(), makePat({patWave16({0, 8000, 0, -8000})}));
        writeTextFile((work / "ULTRAMID.INI").string(), "0, 0, 0, 0, 0, acpiano\n");
    }
    std::vector<uint8_t> bytes(const fs::path& path) { return readFile(path.string()); }
    // The module of song.mid with the fixture patch set, written to a file.
    std::vector<uint8_t> plainModule() {
        const CliResult r = run({"--no-settings", "--patches", patches, "-o", "plain.xm", "song.mid"});
        EXPECT_EQ(r.exitCode, kOk) << r.err;
        return bytes(work / "plain.xm");
    }
};

} // namespace

// -o naming any file of the run, or a link to one: nothing is written, the
// message names both, the file is as it was.
TEST_F(OutputsInUse, ConvertNeverWritesOverAFileOfItsRun) {
    fs::create_hard_link(work / "my.ini", work / "hard.ini");
    fs::create_symlink(patches, work / "soft.kvp");
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string output;
        std::string named; // what the message says the output would replace
    };
    const std::vector<std::string> withPatches = {"--no-settings", "--patches", patches};
    const Case cases[] = {
        {"the patch set", withPatches, patches, "the patch set " + patches},
        {"a link to the patch set", withPatches, "soft.kvp", "the patch set " + patches},
        {"an instrument", withPatches, files.xi, "the instrument " + files.xi},
        {"another instrument", withPatches, files.pat, "the instrument " + files.pat},
        {"the drum kit", withPatches, files.kit, "the drum kit " + files.kit},
        {"the settings file", {"--settings", "my.ini", "--patches", patches}, "my.ini", "the settings file my.ini"},
        {"a hard link to it", {"--settings", "my.ini", "--patches", patches}, "hard.ini", "the settings file my.ini"},
        {"the SoundFont", {"--no-settings", "--soundfont", "set.sf2"}, "set.sf2", "the SoundFont set.sf2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> before = bytes(work / c.output);
        std::vector<std::string> args = c.options;
        for (const std::string& a : {std::string("-o"), c.output, std::string("song.mid")}) args.push_back(a);
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, kAllFailed) << r.out << r.err;
        EXPECT_TRUE(contains(r.out, "File Error: The module " + c.output + " would replace " + c.named)) << r.out;
        EXPECT_EQ(bytes(work / c.output), before);
    }
    EXPECT_TRUE(fs::is_symlink(work / "soft.kvp"));

    // An instrument of the cached import that --soundfont converts with.
    std::string cached;
    for (const auto& e : fs::recursive_directory_iterator(home / ".cache"))
        if (e.path().extension() == ".xi") cached = e.path().string();
    ASSERT_FALSE(cached.empty());
    const std::vector<uint8_t> before = bytes(cached);
    const CliResult r = run({"--no-settings", "--soundfont", "set.sf2", "-o", cached, "song.mid"});
    EXPECT_EQ(r.exitCode, kAllFailed) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "would replace the instrument " + cached)) << r.out;
    EXPECT_EQ(bytes(cached), before);
}

// A character device or a FIFO is written into and stays what it was; a
// socket is refused; "-" is standard output, the summary then on stderr.
TEST_F(OutputsInUse, DevicesFifosAndStandardOutputAreWrittenIntoNeverReplaced) {
    const std::vector<uint8_t> module = plainModule();
    ASSERT_FALSE(module.empty());
    const std::vector<std::string> options = {"--no-settings", "--patches", patches, "-o"};
    auto convertTo = [&](const std::string& output) {
        std::vector<std::string> args = options;
        args.push_back(output);
        args.push_back("song.mid");
        return run(args);
    };

    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const CliResult toNull = convertTo("/dev/null");
    EXPECT_EQ(toNull.exitCode, kOk) << toNull.out << toNull.err;
    struct stat after {};
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, null.st_rdev);
    EXPECT_EQ(after.st_ino, null.st_ino);

    // A null device of its own (as root: mknod needs the right).
    if (::mknod((work / "null").c_str(), S_IFCHR | 0666, null.st_rdev) == 0) {
        const CliResult r = convertTo("null");
        EXPECT_EQ(r.exitCode, kOk) << r.out << r.err;
        EXPECT_EQ(fileType(work / "null"), mode_t(S_IFCHR));
    }

    // A FIFO: its reader gets the module, byte for byte.
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
    std::vector<uint8_t> received;
    std::atomic<bool> readerDone{false};
    std::thread reader([&] {
        const int fd = ::open((work / "fifo").c_str(), O_RDONLY);
        uint8_t buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.insert(received.end(), buffer, buffer + n);
        if (fd >= 0) ::close(fd);
        readerDone = true;
    });
    const CliResult toFifo = convertTo("fifo");
    // Had the converter never opened the FIFO, the reader would wait for a
    // writer forever: one that writes nothing lets it end.
    while (!readerDone)
        if (const int fd = ::open((work / "fifo").c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    reader.join();
    EXPECT_EQ(toFifo.exitCode, kOk) << toFifo.out << toFifo.err;
    EXPECT_EQ(received, module);
    EXPECT_EQ(fileType(work / "fifo"), mode_t(S_IFIFO));

    // A socket is refused and stays.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (work / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const CliResult toSocket = convertTo("sock");
    ::close(sock);
    EXPECT_EQ(toSocket.exitCode, kAllFailed);
    EXPECT_TRUE(contains(toSocket.out, "sock: No such device or address")) << toSocket.out;
    EXPECT_EQ(fileType(work / "sock"), mode_t(S_IFSOCK));

    // Standard output: the module alone; the summary goes to stderr.
    const CliResult toStdout = convertTo("-");
    EXPECT_EQ(toStdout.exitCode, kOk) << toStdout.err;
    EXPECT_EQ(toStdout.out, std::string(module.begin(), module.end()));
    EXPECT_TRUE(contains(toStdout.err, "song.mid\n")) << toStdout.err;
    EXPECT_FALSE(fs::exists(work / "-"));
    expectPlayersAcceptAsStored(std::vector<uint8_t>(toStdout.out.begin(), toStdout.out.end()));
}

// wave2xi, import-sf2, import-timidity and import-gus refuse an output that
// is their input (or another file they read) before they write anything.
TEST_F(OutputsInUse, ToolsAndImportsNeverWriteOverTheirInputs) {
    std::vector<int16_t> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((int(i % 100) - 50) * 400);
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo((work / "k.xi").string());
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo((work / "tone.wav").string());
    fs::create_symlink("tone.wav", work / "tone.xi");
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo((work / "two.wav").string());
    WaveWriter().format(1, 22050, 16).data16(samples).writeTo((work / "two.xi").string());
    fs::create_directories(work / "out");
    fs::copy_file(work / "set.sf2", work / "out" / "font.kvp");
    fs::copy_file(work / "set.sf2", work / "out" / "000-Tone.xi");
    writeTextFile((work / "a.cfg").string(), "bank 0\n0 acpiano\ndrumset 0\n36 acpiano\n");
    writeTextFile((work / "base.kvp").string(), "[Patches]\nName0=Base\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input; // the file that must stay as it is
        std::string message;
    };
    const Case cases[] = {
        {"a WAVE named .xi", {"wave2xi", "k.xi"}, "k.xi", "the XI file k.xi would replace the WAVE file k.xi"},
        {"a WAVE its XI links to", {"wave2xi", "tone.wav"}, "tone.wav", "the XI file tone.xi would replace"},
        {"another WAVE of the run",
         {"wave2xi", "two.wav", "two.xi"},
         "two.xi",
         "the XI file two.xi would replace the WAVE file two.xi"},
        {"a SoundFont named like its patch set",
         {"import-sf2", "out/font.kvp", "out"},
         "out/font.kvp",
         "the patch set out/font.kvp would replace the SoundFont out/font.kvp"},
        {"a SoundFont named like one of its XIs",
         {"import-sf2", "out/000-Tone.xi", "out"},
         "out/000-Tone.xi",
         "out/000-Tone.xi: it is a file this run reads"},
        {"a TiMidity++ configuration as its own patch set",
         {"import-timidity", "a.cfg", "a.cfg"},
         "a.cfg",
         "the patch set a.cfg would replace the TiMidity++ configuration a.cfg"},
        {"an UltraSound file as its own patch set",
         {"import-gus", "--no-settings", "ULTRAMID.INI", "ULTRAMID.INI"},
         "ULTRAMID.INI",
         "the patch set ULTRAMID.INI would replace the UltraSound configuration ULTRAMID.INI"},
        {"the base patch set",
         {"import-gus", "--no-settings", "--patches", "base.kvp", "ULTRAMID.INI", "base.kvp"},
         "base.kvp",
         "the patch set base.kvp would replace the base patch set base.kvp"},
        {"the settings file",
         {"import-gus", "--settings", "my.ini", "--no-patches", "ULTRAMID.INI", "my.ini"},
         "my.ini",
         "the patch set my.ini would replace the settings file my.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> before = bytes(work / c.input);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, kAllFailed) << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_EQ(bytes(work / c.input), before);
    }
    EXPECT_TRUE(fs::is_symlink(work / "tone.xi"));
    // Refused before anything was written: no drum kit beside a.cfg, no XI
    // of the SoundFont named like the patch set.
    EXPECT_FALSE(fs::exists(work / "a-drums1.xi"));
    size_t xis = 0;
    for (const auto& e : fs::directory_iterator(work / "out")) xis += e.path().extension() == ".xi";
    EXPECT_EQ(xis, 1u); // out/000-Tone.xi, the SoundFont itself
}

// A settings file named by --settings that can't be read is an error of the
// run: nothing is converted with the defaults in its place.
TEST_F(OutputsInUse, ANamedSettingsFileOverOneMegabyteFailsTheRun) {
    writeTextFile((work / "big.ini").string(), "[Config]\nChannels=6\n" + std::string(2u << 20, '\n'));
    const CliResult r = run({"--settings", "big.ini", "--patches", patches, "song.mid"});
    EXPECT_EQ(r.exitCode, kAllFailed) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "Settings File Error: The settings file - big.ini - is larger than 1 MB")) << r.err;
    EXPECT_TRUE(contains(r.out, "song.mid: not converted")) << r.out;
    EXPECT_FALSE(fs::exists(work / "song.XM"));
    const CliResult gus = run({"import-gus", "--settings", "big.ini", "ULTRAMID.INI", "out.kvp"});
    EXPECT_EQ(gus.exitCode, kAllFailed) << gus.err;
    EXPECT_FALSE(fs::exists(work / "out.kvp"));
}
