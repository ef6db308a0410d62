// The WAVE preview through SDL's dummy audio driver (which has one device)
// and through a driver that does not exist (no device).
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "ui/common/WavePreview.h"

using namespace korven;
using namespace korven::ui;

namespace {

const WavePreviewConfig kDummy{"dummy"};

} // namespace

TEST(WavePreview, TheDummyDriverHasAnOutputDeviceAndAMissingDriverHasNone) {
    {
        WavePreview preview(kDummy);
        EXPECT_TRUE(preview.hasOutputDevice());
    }
    {
        WavePreview preview(WavePreviewConfig{"no-such-driver"});
        EXPECT_FALSE(preview.hasOutputDevice());
        std::string error;
        // A refused play returns false and fills in the error text, which the caller has to show.
        EXPECT_FALSE(preview.play("/nonexistent.wav", error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(WavePreview, PlaysAWaveToItsEndAndReportsIt) {
    test::TempDir dir;
    for (const std::string name : {"mono8.wav", "mono16.wav", "stereo16.wav"}) {
        const std::string path = dir.file(name);
        // All three WAVEs last a tenth of a second: 800 samples at 8000 Hz, 2205 at 22050 Hz, and
        // 8820 values in two channels, or 4410 per channel, at 44100 Hz.
        if (name == "mono8.wav") test::WaveWriter().format(1, 8000, 8).data8(std::vector<uint8_t>(800, 0x90)).writeTo(path);
        if (name == "mono16.wav") test::WaveWriter().format(1, 22050, 16).data16(test::countingSamples16(2205, 7)).writeTo(path);
        // Not convertible, but worth hearing.
        if (name == "stereo16.wav") test::WaveWriter().format(2, 44100, 16).data16(std::vector<int16_t>(8820, 100)).writeTo(path);

        WavePreview preview(kDummy);
        // The spy is attached before play so that the end of such a short sound is caught. Waiting
        // also runs the event loop that the signal may need.
        QSignalSpy ended(&preview, &WavePreview::finished);
        std::string error;
        ASSERT_TRUE(preview.play(path, error)) << name << ": " << error;
        EXPECT_TRUE(preview.isPlaying());
        ASSERT_TRUE(ended.wait(10000)) << name;
        EXPECT_EQ(ended.count(), 1) << name;
        EXPECT_FALSE(preview.isPlaying()) << name;
    }
}

TEST(WavePreview, StopEndsThePreviewOnceAndIsHarmlessWhenIdle) {
    test::TempDir dir;
    const std::string path = dir.file("long.wav");
    // 80000 samples at 8000 Hz last ten seconds, so in this test the sound ends by stop and not by
    // running out.
    test::WaveWriter().format(1, 8000, 8).data8(std::vector<uint8_t>(80000, 0x80)).writeTo(path);
    WavePreview preview(kDummy);
    QSignalSpy ended(&preview, &WavePreview::finished);
    preview.stop();
    EXPECT_EQ(ended.count(), 0);

    std::string error;
    ASSERT_TRUE(preview.play(path, error)) << error;
    preview.stop();
    preview.stop();
    // The first stop has sent the signal before returning, since no event loop runs in between.
    // The second finds nothing playing and sends none.
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(preview.isPlaying());
    // A new preview after a stopped one is not ended by the old one's end.
    ASSERT_TRUE(preview.play(path, error)) << error;
    // A fresh spy counts from the new start only. An end left over from the stopped sound would
    // arrive within these 300 ms, far sooner than the new sound's own end.
    QSignalSpy later(&preview, &WavePreview::finished);
    EXPECT_FALSE(later.wait(300));
    EXPECT_TRUE(preview.isPlaying());
}

TEST(WavePreview, AFileThatIsNoWaveIsRefusedWithTheReadersWords) {
    test::TempDir dir;
    const std::string notWave = dir.file("movie.avi");
    test::WaveWriter().formType("AVI ").chunk("LIST", {0, 0, 0, 0}).writeTo(notWave);
    WavePreview preview(kDummy);
    std::string error;
    EXPECT_FALSE(preview.play(notWave, error));
    EXPECT_EQ(error, "This file is not a WAVE file.");
    EXPECT_FALSE(preview.isPlaying());
    // The same string is used for each attempt, so every refusal has to replace the previous text.
    EXPECT_FALSE(preview.play(dir.file("missing.wav"), error));
    EXPECT_EQ(error, "Can't open the file - " + dir.file("missing.wav"));
    EXPECT_FALSE(preview.play("", error));
    EXPECT_EQ(error, "No WAVE file is chosen: choose one in the list of WAVE files first.");
}

// The chuck-data package's recordings (mono 16-bit with extra chunks).
TEST(WavePreview, PlaysRealRecordings) {
    const std::string kick = "/usr/share/doc/chuck-data/examples/data/kick.wav";
    // The recording comes from an installed package, so the test is skipped where it is absent
    // instead of failing.
    if (!std::filesystem::exists(kick)) GTEST_SKIP() << "chuck-data is not installed";
    WavePreview preview(kDummy);
    QSignalSpy ended(&preview, &WavePreview::finished);
    std::string error;
    ASSERT_TRUE(preview.play(kick, error)) << error;
    EXPECT_TRUE(ended.wait(20000));
}
