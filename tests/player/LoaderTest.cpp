// Each failure of starting playback, shown with a build of the library that
// has that fault.
#include <vector>

#include "PlayerTestSupport.h"
#include "XmFixture.h"

namespace korven::test {
namespace {

using vantir::PlayFailure;
using vantir::PlayOutcome;
using vantir::VantirLibrary;

// The dialog's steps up to the start of playback; the first failure ends them.
PlayOutcome StartPlayback(VantirLibrary& library, const std::vector<uint8_t>& image) {
    // Load must come before InitXM, and InitXM before Play. Returning at the first failure means
    // that the outcome identifies the step that went wrong.
    PlayOutcome outcome = library.Load();
    if (!outcome.ok()) return outcome;
    outcome = library.InitXM(vantir::kDefaultDevice);
    if (!outcome.ok()) return outcome;
    // The result is dropped, because this step has no outcome that could end the sequence.
    library.GetInfo();
    return library.Play(image.data());
}

// One library path with the outcome expected from it. The same path later serves to check that the
// library is no longer mapped.
struct FaultyLibrary {
    const char* path;
    PlayFailure failure;
    const char* message;
    bool opensDevice; // whether the failure comes after the device was opened
};

class LoaderFailures : public PlayerTest {};

TEST_F(LoaderFailures, EachFaultStopsAtItsStepWithItsMessage) {
    // Only the last row gets through InitXM, so it alone leaves SDL audio running at the moment
    // the failure is returned.
    const FaultyLibrary cases[] = {
        {"/nonexistent/libvantir.so", PlayFailure::LibraryMissing, "Can't load VANTIR.DLL", false},
        {VANTIR_NO_UPDATE_LIBRARY, PlayFailure::EntryMissing, "Can't initialize VANTIR.DLL", false},
        {VANTIR_OLD_LIBRARY, PlayFailure::OldVersion, "VANTIR.DLL is an old version", false},
        {VANTIR_NO_MODE_LIBRARY, PlayFailure::NoOutputMode, "Can't find a supported output mode for this device",
         false},
        {VANTIR_NO_MIXER_LIBRARY, PlayFailure::MixerFailed, "Can't initialize mixer", false},
        {VANTIR_NO_PLAY_LIBRARY, PlayFailure::PlayFailed, "Can't play XM", true},
    };
    const std::vector<uint8_t> image = BuildXm();
    for (const FaultyLibrary& c : cases) {
        SCOPED_TRACE(c.path);
        // The path is a process-wide setting that Load consults, so it has to be set before each
        // attempt.
        vantir::SetLibraryPath(c.path);
        VantirLibrary library;
        const PlayOutcome outcome = StartPlayback(library, image);
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(outcome.Message(), c.message);
        // SDL_WasInit returns a mask of the running subsystems. Comparing it with 0 turns it into
        // a bool that matches opensDevice.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, c.opensDevice);
        // Unloading explicitly lets the next two checks run while the object still exists. It must
        // also cope with rows where nothing was ever loaded.
        library.Unload();
        EXPECT_FALSE(LibraryIsMapped(c.path));
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
}

TEST_F(LoaderFailures, OldVersionIsRefusedBeforeAnyDeviceIsOpened) {
    vantir::SetLibraryPath(VANTIR_OLD_LIBRARY);
    VantirLibrary library;
    const PlayOutcome outcome = library.Load();
    EXPECT_EQ(outcome.failure, PlayFailure::OldVersion);
    EXPECT_EQ(outcome.code, 0x0100);
    EXPECT_FALSE(library.loaded());
    // A refused library does not stay loaded, so a later InitXM reports it as missing instead of
    // calling into it.
    EXPECT_EQ(library.InitXM(vantir::kDefaultDevice).failure, PlayFailure::LibraryMissing);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(LoaderFailures, UnknownDeviceNumberShowsTheDeviceErrorText) {
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok()) << library.loadError();
    const PlayOutcome outcome = library.InitXM(999);
    EXPECT_EQ(outcome.failure, PlayFailure::DeviceError);
    EXPECT_EQ(outcome.code, vantir::kBadDeviceNumber);
    EXPECT_EQ(outcome.Message(), "There is no output device with this number.");
    // Numbers below the valid range are refused in the same way as those above it.
    EXPECT_EQ(library.InitXM(-2).failure, PlayFailure::DeviceError);
}

TEST_F(LoaderFailures, ModuleImageIsRefusedWithoutADeviceOrWhenNotAModule) {
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok());
    const std::vector<uint8_t> image = BuildXm();
    EXPECT_EQ(library.Play(image.data()).failure, PlayFailure::PlayFailed); // no InitXM yet
    ASSERT_TRUE(library.InitXM(vantir::kDefaultDevice).ok());
    // Play receives a bare pointer without a size, so the wrong content sits in a buffer with
    // ample room for the format check to read.
    std::vector<uint8_t> notAModule(4096, 0x41);
    EXPECT_EQ(library.Play(notAModule.data()).failure, PlayFailure::PlayFailed);
    EXPECT_EQ(library.Play(nullptr).failure, PlayFailure::PlayFailed);
    // Two refused images must leave the opened device usable for a good one.
    EXPECT_TRUE(library.Play(image.data()).ok());
}

TEST_F(LoaderFailures, LoadingSucceedsOnlyWhereTheLibraryIs) {
    // The function answers by trying to load the library and then letting it go again, so its
    // result follows the path that is currently set.
    EXPECT_TRUE(vantir::HasGenericThunks());
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY)); // probing does not keep it
    vantir::SetLibraryPath("/nonexistent/libvantir.so");
    EXPECT_FALSE(vantir::HasGenericThunks());
    VantirLibrary library;
    EXPECT_EQ(library.Load().failure, PlayFailure::LibraryMissing);
    EXPECT_FALSE(library.loadError().empty());
}

TEST_F(LoaderFailures, EnvironmentNamesTheLibraryWhenNoPathIsSet) {
    vantir::SetLibraryPath("");
    setenv(vantir::kLibraryPathVariable, VANTIR_OLD_LIBRARY, 1);
    VantirLibrary library;
    // The outcome is stored so that the variable can be removed before anything is checked, and
    // later tests do not inherit it.
    const PlayFailure failure = library.Load().failure;
    unsetenv(vantir::kLibraryPathVariable);
    // OldVersion doubles as proof of which file was loaded, since the regular build would have
    // succeeded.
    EXPECT_EQ(failure, PlayFailure::OldVersion);
}

TEST_F(LoaderFailures, OrdinarySearchFindsTheBuiltLibrary) {
    vantir::SetLibraryPath("");
    unsetenv(vantir::kLibraryPathVariable);
    VantirLibrary library;
    ASSERT_TRUE(library.Load().ok()) << library.loadError();
    // A bare file name instead of a full path shows that finding the library was left to the
    // dynamic loader.
    EXPECT_EQ(library.libraryPath(), vantir::kLibraryFileName); // through the run path
    EXPECT_TRUE(vantir::HasGenericThunks());
}

} // namespace
} // namespace korven::test
