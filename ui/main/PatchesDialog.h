// The Patches page: the current patch set of Settings. For the program
// chosen in the program box its name, instrument file and modulation
// sensitivity; the drum channel; the six drum XI files, one at a time. The
// page loads and saves patch set files, imports an UltraSound set, browses
// for instruments, makes an XI from a WAVE and opens the drum XI editor in
// the main dialog's place.
//
// Every change is stored in Settings at once. Setting a box's text from the
// record stores it back as well, so a value longer than its field allows is
// cut as soon as it is shown.
#pragma once

#include "Page.h"

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>

namespace korven::ui {

inline constexpr int kPatchesHelpContext = 10015;

class PatchesDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2003;
    static constexpr int kPatchFileBox = 10, kModSensBox = 11, kEditDrumButton = 12, kCreateXiButton = 13,
                         kImportButton = 14, kProgramBox = 15, kProgramNameBox = 17, kInstrumentBox = 18,
                         kBrowseInstrumentButton = 19, kSaveButton = 20, kLoadButton = 21, kDrumChannelBox = 23,
                         kDrumXiBox = 24, kBrowseDrumButton = 25, kDrumNumberBox = 34;
    static constexpr size_t kMaxNameChars = 29;
    static constexpr size_t kMaxPathChars = korven::kMaxPathChars; // a whole path of the platform

    PatchesDialog(QWidget* parent, Settings& settings);

    QLineEdit* box(int id) const { return control<QLineEdit>(id); }
    QComboBox* comboBox(int id) const { return control<QComboBox>(id); }
    QPushButton* button(int id) const { return control<QPushButton>(id); }
    // The program shown (0..127) and the drum XI number shown (1..6).
    int selectedProgram() const;
    int selectedDrumNumber() const;

    // The command handlers, as the buttons call them.
    void loadPatchSet();
    void savePatchSet();
    void importPatchSet();
    void browseInstrument();
    void browseDrumXi();
    void createXi();
    void editDrumXi();

signals:
    // The patch set in Settings is the one in its file now (LOAD, SAVE, a
    // SoundFont or TiMidity++ import).
    void patchSetStored();

private:
    void fillBoxes();
    void connectControls();
    void showText(int id, const QString& text);
    void showPatchFile();
    void showProgram();
    void showDrumChannel();
    void showDrumXi();
    void storeProgramName();
    void storeModSens();
    void storeInstrument();
    void storeDrumChannel();
    void storeDrumXi();
    // The browser's choice for `pathBox`, or nothing after Cancel or a
    // path that does not fit the field (which is reported).
    std::optional<std::string> browse(QLineEdit* pathBox, const QString& caption, int16_t xiOnly);
    void showMessage(const std::string& text, const std::string& title, bool showHelp);
    // The page after a patch set was loaded: file name, program, drum channel, drum XI 1.
    void showLoadedPatchSet();

    Settings& settings_;
};

// The page object the main dialog shows as its sixth page.
std::unique_ptr<Page> makePatchesPage(Settings& settings);

} // namespace korven::ui
