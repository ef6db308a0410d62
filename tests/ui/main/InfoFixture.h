// The application with a patch set of two instrument files made in the
// temporary directory, and songs converted by its CONVERT button so that the
// results dialog takes the main dialog's place.
//
//   program 0 "Piano"          no instrument file
//   program 1 "Bright Piano"   bright.xi: 0 "low" 16-bit 2000 bytes, 1 "high" 8-bit 500 bytes
//   drum kit 1                 kit.xi: 0 "silence", 1 "kick" 8-bit 300 bytes (note 36 = C3)
//   drum channel 10, Channels "Auto"
#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "ModalWatcher.h"
#include "PlayTestSupport.h"
#include "ui/main/InfoDialog.h"

namespace korven::test {

inline constexpr const char* kPianoName = "Bright Piano";

// The known song (4 tracks, MIDI channels 1, 2 and 10, 768 ticks at 96 per
// quarter: its last note-off is the first tick of the third 4/4 bar):
// 12 notes of program 0, 3 notes of program 1 and one above note 95, and on
// the drum channel 2 kicks and 4 notes 37 that no kit holds; one tempo, two
// pan, one volume and one expression event.
std::vector<uint8_t> knownSong();
// 2 notes of program 1 alone: every program has its instrument, no drums.
std::vector<uint8_t> definedSong();

class InfoTest : public AppTest {
protected:
    InfoTest();

    std::string brightPath() const { return dir_.file("bright.xi"); }
    // Writes the instruments, the patch set and a settings file that names
    // it, then starts the application.
    void startWithPatchSet();
    // Writes `song` as `path`, chooses it on the MIDI File page's settings
    // and presses CONVERT: the results dialog shown, or nullptr.
    ui::InfoDialog* convert(const std::vector<uint8_t>& song, const std::string& path);
    ui::InfoDialog* convert(const std::vector<uint8_t>& song) { return convert(song, dir_.file("song.mid")); }
    ui::InfoDialog* shown();
    void clickInfo(ui::InfoDialog& info, int id);
    // The dialogs other than message boxes that the watcher answered, in order.
    std::vector<std::string> dialogsSeen() const;
    // The main dialog is the client again, usable, without a conversion, and
    // the results dialog is deleted.
    void expectMainDialogBack(QPointer<ui::InfoDialog> info);

    UsesPlayerLibrary library_{VANTIR_LIBRARY};
    ModalWatcher watcher_;
};

} // namespace korven::test
