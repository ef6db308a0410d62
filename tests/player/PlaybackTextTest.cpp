/*
 * Pins down the wording and arithmetic behind the playback display by comparing exact results for
 * literal inputs. Failure tests go from an init result to a failure kind, then from kind and code
 * to a message. The remaining tests cover elapsed time, the device lines and the length, position
 * and name fields of a status record. No test shares state with another, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "player/PlaybackText.h"
#include "player/Player.h"

namespace korven::vantir {
namespace {

struct FailureCase {
    PlayFailure failure;
    int32_t code;
    const char* message;
};

TEST(PlaybackText, EachFailureHasItsMessage) {
    const FailureCase cases[] = {
        {PlayFailure::None, 0, ""},
        {PlayFailure::Cancelled, 0, ""},
        {PlayFailure::LibraryMissing, 0, "Can't load VANTIR.DLL"},
        {PlayFailure::EntryMissing, 0, "Can't initialize VANTIR.DLL"},
        {PlayFailure::OldVersion, 0x0100, "VANTIR.DLL is an old version"},
        {PlayFailure::NoOutputMode, -1, "Can't find a supported output mode for this device"},
        {PlayFailure::MixerFailed, -2, "Can't initialize mixer"},
        {PlayFailure::DeviceError, kBadDeviceNumber, "There is no output device with this number."},
        {PlayFailure::PlayFailed, 0, "Can't play XM"},
        {PlayFailure::TimerFailed, 0, "Can't initialize timer"},
    };
    // The kind's number is added to the output because every row fails at the same source line.
    for (const FailureCase& c : cases)
        EXPECT_EQ(PlayFailureMessage(c.failure, c.code), c.message) << int(c.failure);
}

TEST(PlaybackText, InitResultsMapToFailures) {
    EXPECT_EQ(InitFailure(0), PlayFailure::None);
    EXPECT_EQ(InitFailure(-1), PlayFailure::NoOutputMode);
    EXPECT_EQ(InitFailure(-2), PlayFailure::MixerFailed);
    // -1 and -2 have kinds of their own, while -3 must come out as a device error, just like
    // kDeviceError.
    EXPECT_EQ(InitFailure(-3), PlayFailure::DeviceError);
    EXPECT_EQ(InitFailure(kDeviceError), PlayFailure::DeviceError);
}

TEST(PlaybackText, DeviceErrorUsesTheLowSixteenBits) {
    EXPECT_EQ(PlayFailureMessage(PlayFailure::DeviceError, 0x12340000 | kNoMemory),
              DeviceErrorText(uint16_t(kNoMemory)));
    // As 32 bits, -3 is 0xFFFFFFFD; its low half 0xFFFD is 65533.
    EXPECT_EQ(PlayFailureMessage(PlayFailure::DeviceError, -3), "Unknown output device error 65533.");
    // Samples 676 codes across the 16-bit range. The counter is wider than the code, since a
    // uint16_t could never reach 0x10000 and the loop would not end.
    for (uint32_t code = 0; code < 0x10000; code += 97)
        EXPECT_LE(DeviceErrorText(uint16_t(code)).size(), kDeviceErrorTextLimit);
}

TEST(PlaybackText, ElapsedTimeIsMinutesAndTwoDigitSeconds) {
    EXPECT_EQ(ElapsedText(0), "0:00");
    EXPECT_EQ(ElapsedText(125), "2:05");
    EXPECT_EQ(ElapsedText(3600), "60:00");
    // Minutes are not carried into hours: 65535 = 1092 * 60 + 15.
    EXPECT_EQ(ElapsedText(65535), "1092:15");
}

PlayerInfo OpenedDevice(const char* name, int32_t rate, uint8_t flags) {
    PlayerInfo info{};
    info.version = kLibraryVersion;
    // strncpy adds no zero when the name fills the count; the last byte stays zero because info
    // was zeroed above.
    std::strncpy(info.deviceName, name, sizeof info.deviceName - 1);
    info.outputRate = uint32_t(rate);
    info.flags = flags;
    return info;
}

TEST(PlaybackText, DeviceLinesFollowTheTemplateText) {
    const PlayerInfo stereo = OpenedDevice("Speakers", 44100, kStereo | kSixteenBit);
    EXPECT_EQ(DeviceNameText("Name\t:", stereo), "Name\t: Speakers");
    EXPECT_EQ(OutputModeText("Output\t:", stereo), "Output\t: 44100hz 16 bit STEREO");
    const PlayerInfo mono = OpenedDevice("Old card", 22050, 0);
    EXPECT_EQ(OutputModeText("Output\t:", mono), "Output\t: 22050hz 8 bit MONO");
    // The template text is read into 20 bytes: 19 characters and the zero.
    EXPECT_EQ(DeviceNameText("abcdefghijklmnopqrstuvwxyz", stereo), "abcdefghijklmnopqrs Speakers");
}

TEST(PlaybackText, UnterminatedDeviceNameStaysInsideItsField) {
    PlayerInfo info{};
    // Leaves no terminating zero in the field, so the reader has to stop at the field's size, 32
    // characters.
    std::memset(info.deviceName, 'x', sizeof info.deviceName);
    info.flags = 0x7F;
    EXPECT_EQ(DeviceNameText("N", info), "N " + std::string(32, 'x'));
}

TEST(PlayerStatusMath, LengthAndPositionInTenthsScaledForLongSongs) {
    EXPECT_EQ(StatusLength(0.0), 0);
    // Tenths are cut, not rounded: 76.8 becomes 76.
    EXPECT_EQ(StatusLength(7.68), 76);
    EXPECT_EQ(StatusLength(6553.5), 65535);
    // 200000 tenths do not fit in 16 bits, so the length stops at 65535.
    EXPECT_EQ(StatusLength(20000.0), 65535);
    EXPECT_EQ(StatusPosition(3.84, 7.68, 76), 38);
    // A position past the end is held at the length, and a zero duration below gives 0 instead of
    // a division by zero.
    EXPECT_EQ(StatusPosition(9.0, 7.68, 76), 76);
    EXPECT_EQ(StatusPosition(1.0, 0.0, 0), 0);
    // Two hours: the gauge stays proportional instead of filling after 109 minutes.
    EXPECT_EQ(StatusPosition(3600.0, 7200.0, StatusLength(7200.0)), 32767);
}

TEST(PlayerStatusMath, DeviceNameIsCutOnACharacterBoundary) {
    char field[32];
    CopyDeviceName("Short", field);
    EXPECT_STREQ(field, "Short");
    // 30 ASCII bytes and a two-byte character: the character does not fit.
    CopyDeviceName(std::string(30, 'a') + "\xC3\xA9" + "z", field);
    // Filling byte 31 would have left a lone 0xC3, half a character.
    EXPECT_EQ(std::string(field), std::string(30, 'a'));
    CopyDeviceName(std::string(40, 'b'), field);
    EXPECT_EQ(std::string(field), std::string(31, 'b'));
}

} // namespace
} // namespace korven::vantir
