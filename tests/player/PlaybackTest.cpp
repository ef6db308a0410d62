// Playback through the real library on SDL's dummy and disk audio drivers.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "PlayerTestSupport.h"
#include "XmFixture.h"
#include "fixtures/TempDir.h"

namespace korven::test {
namespace {

using namespace std::chrono_literals;
using vantir::PlayerStatus;
using vantir::VantirLibrary;

// Polls "Update" as the dialog's timer does until `done` holds or time runs out.
template <typename Done>
PlayerStatus UpdateUntil(const VantirLibrary& library, Done done, std::chrono::milliseconds limit = 5s) {
    // The steady clock keeps the limit correct even if the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    PlayerStatus status = library.Update();
    // The status is read once before the loop, so a condition that already holds costs no sleep.
    // On timeout the last status is returned without any sign of failure, so callers have to check
    // the values themselves.
    while (!done(status) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        status = library.Update();
    }
    return status;
}

// Loads the library, opens `device` and starts the fixture module, freeing
// the image at once as the dialog does.
void StartFixture(VantirLibrary& library, int32_t device = vantir::kDefaultDevice) {
    // A failed ASSERT here returns from this helper only. The calling test carries on and its own
    // expectations then fail as well.
    ASSERT_TRUE(library.Load().ok()) << library.loadError();
    ASSERT_TRUE(library.InitXM(device).ok());
    std::vector<uint8_t> image = BuildXm();
    ASSERT_TRUE(library.Play(image.data()).ok());
    // Overwriting the image shows that Play has taken what it needs from it. A library that still
    // read the buffer would now play garbage.
    std::fill(image.begin(), image.end(), uint8_t(0xCC));
}

class Playback : public PlayerTest {};

TEST_F(Playback, DeviceListStartsWithTheDefaultDevice) {
    const std::vector<std::string> devices = vantir::OutputDevices();
    // The two entries are the default one and the driver's single device. The extra first entry
    // shifts the list, so device number n is found at entry n + 1.
    ASSERT_EQ(devices.size(), 2u); // the dummy driver has one device
    EXPECT_EQ(devices[0], vantir::kDefaultDeviceName);
    EXPECT_FALSE(devices[1].empty());
}

TEST_F(Playback, InfoDescribesTheOpenedDevice) {
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok());
    // Information is available as soon as the library is loaded. The version is already filled in,
    // while the output rate stays 0 until a device is open.
    const vantir::PlayerInfo before = library.GetInfo();
    EXPECT_EQ(before.version.get(), vantir::kLibraryVersion);
    EXPECT_EQ(before.outputRate.get(), 0u);

    const std::vector<std::string> devices = vantir::OutputDevices();
    ASSERT_TRUE(library.InitXM(0).ok()); // list entry 1
    vantir::PlayerInfo info = library.GetInfo();
    EXPECT_STREQ(info.deviceName, devices.at(1).c_str());
    EXPECT_EQ(info.flags, vantir::kStereo | vantir::kSixteenBit);
    EXPECT_GE(int32_t(info.outputRate.get()), 8000);

    ASSERT_TRUE(library.InitXM(vantir::kDefaultDevice).ok()); // reopening replaces the device
    info = library.GetInfo();
    EXPECT_STREQ(info.deviceName, vantir::kDefaultDeviceName);
}

TEST_F(Playback, UpdateFollowsPositionAndElapsedTime) {
    VantirLibrary library;
    StartFixture(library);
    const PlayerStatus first = library.Update();
    // The length is truncated, not rounded: 76.8 tenths become 76.
    EXPECT_EQ(first.length.get(), 76); // 7.68 s in tenths
    // The allowance of five tenths covers the delay between Play and this first reading.
    EXPECT_LE(first.position.get(), 5);
    EXPECT_EQ(first.elapsed.get(), 0);

    const PlayerStatus later = UpdateUntil(library, [](const PlayerStatus& s) { return s.elapsed >= 1; });
    EXPECT_GE(later.elapsed.get(), 1);
    EXPECT_GT(later.position.get(), first.position.get());
    EXPECT_LE(later.position.get(), later.length.get());
    EXPECT_EQ(later.length.get(), first.length.get());
}

TEST_F(Playback, UnloadingStopsPlaybackAndClosesTheDevice) {
    {
        VantirLibrary library;
        StartFixture(library);
        // Waiting for the position to move makes sure that the unload happens in the middle of
        // playback and not before it has begun.
        UpdateUntil(library, [](const PlayerStatus& s) { return s.position > 0; });
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    } // no stop entry: unloading is what ends playback
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(Playback, StatusIsEmptyBeforeAnythingPlays) {
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok());
    ASSERT_TRUE(library.InitXM(vantir::kDefaultDevice).ok());
    const PlayerStatus status = library.Update();
    // An open device without a song reports a length of 0, so code that divides the position by
    // the length must allow for this state.
    EXPECT_EQ(status.length.get(), 0);
    EXPECT_EQ(status.position.get(), 0);
    EXPECT_EQ(status.elapsed.get(), 0);
}

TEST_F(Playback, ShortSongEndsWithTheGaugeFull) {
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok());
    ASSERT_TRUE(library.InitXM(vantir::kDefaultDevice).ok());
    const std::vector<uint8_t> image = BuildXm({.rows = 4}); // 0.48 s
    ASSERT_TRUE(library.Play(image.data()).ok());
    // This condition also holds when both values are 0, as they are when nothing plays. The checks
    // of the actual values below are what rule that out.
    const PlayerStatus end = UpdateUntil(library, [](const PlayerStatus& s) { return s.position == s.length; });
    // Four rows last 0.48 s, which is 4.8 tenths and truncates to 4. The position ends on the same
    // truncated value, which is what fills the gauge.
    EXPECT_EQ(end.length.get(), 4);
    EXPECT_EQ(end.position.get(), 4);
    // The pause is long enough for a clock that kept running past the end of the song to show in
    // the elapsed value.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(library.Update().elapsed.get(), 0); // nothing more is played once the song is over
}

// Looks through the drivers compiled into SDL. A match says that the driver exists, not that a
// device can be opened with it.
bool HasAudioDriver(const char* name) {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        if (std::string(SDL_GetAudioDriver(i)) == name) return true;
    return false;
}

// Environment for the disk driver, restored afterwards.
class DiskDriver {
public:
    // SDL reads these variables when its audio starts, so the object has to be created before the
    // library opens a device.
    explicit DiskDriver(const std::string& file) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    // Puts back the dummy driver by name rather than whatever was set before, so it relies on the
    // dummy driver being the normal state of these tests.
    ~DiskDriver() {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
};

// Silence in signed 16-bit samples consists of zero bytes, so one byte that differs from zero is
// enough to prove sound. A file that is empty or cannot be opened counts as silent.
bool HasSound(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first argument keep this line from being parsed as a
    // function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::any_of(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
}

TEST_F(Playback, DiskDriverReceivesSoundUntilUnloaded) {
    if (!HasAudioDriver("disk")) GTEST_SKIP() << "SDL was built without its disk audio driver";
    TempDir dir;
    const std::string output = dir.file("out.raw");
    DiskDriver driver(output);
    uintmax_t sizeAtUnload = 0;
    {
        VantirLibrary library;
        StartFixture(library);
        UpdateUntil(library, [](const PlayerStatus& s) { return s.elapsed >= 1; });
        // Measured while the library is still loaded, so the amount reflects playback itself and
        // not data written during shutdown.
        sizeAtUnload = std::filesystem::file_size(output);
    }
    // A stereo 16-bit frame takes 4 bytes, so a second at 44100 Hz is 176400 bytes and the bound
    // is 88200.
    EXPECT_GT(sizeAtUnload, 44100u * 4u / 2u); // at least half a second of 16-bit stereo
    EXPECT_TRUE(HasSound(output));
    // The size is taken again because the file may have grown between the first measurement and
    // the unload. Growth after this point would mean that audio is still being written.
    const uintmax_t sizeAfterUnload = std::filesystem::file_size(output);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(std::filesystem::file_size(output), sizeAfterUnload);
}

// Sets one audio driver for the test's duration.
class AudioDriver {
public:
    // Like DiskDriver, this must be in place before SDL audio starts, and its destructor returns
    // to the dummy driver.
    explicit AudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
    ~AudioDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(Playback, NoAudioSystemMeansNoDevicesAndAFailureNotACrash) {
    AudioDriver none("no-such-driver");
    // Without an audio system even the default entry is left out of the list.
    EXPECT_TRUE(vantir::OutputDevices().empty());
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok());
    const vantir::PlayOutcome outcome = library.InitXM(vantir::kDefaultDevice);
    // Here SDL audio as a whole cannot start, which counts as a mixer failure. A device that fails
    // to open under a working driver gives DeviceError instead.
    EXPECT_EQ(outcome.failure, vantir::PlayFailure::MixerFailed);
    EXPECT_EQ(outcome.Message(), "Can't initialize mixer");
    const std::vector<uint8_t> image = BuildXm();
    // After a failed InitXM the other calls must remain usable: Play reports a failure, and the
    // status and information read as zero.
    EXPECT_FALSE(library.Play(image.data()).ok());
    EXPECT_EQ(library.Update().length.get(), 0);
    EXPECT_EQ(library.GetInfo().outputRate.get(), 0u);
    // Unloading has to work although no device was ever opened, and the destructor then runs on an
    // object that is already unloaded.
    library.Unload();
}

TEST_F(Playback, DeviceThatCannotBeOpenedIsADeviceError) {
    if (!HasAudioDriver("disk")) GTEST_SKIP() << "SDL was built without its disk audio driver";
    DiskDriver driver("/nonexistent/directory/out.raw"); // opening the device fails
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok());
    const vantir::PlayOutcome outcome = library.InitXM(vantir::kDefaultDevice);
    EXPECT_EQ(outcome.failure, vantir::PlayFailure::DeviceError);
    EXPECT_EQ(outcome.code, vantir::kDeviceError);
    EXPECT_EQ(outcome.Message(), "The output device could not be opened.");
    // A failed open must not leave the name of the requested device in the information.
    EXPECT_EQ(library.GetInfo().deviceName[0], '\0');
}

} // namespace
} // namespace korven::test
