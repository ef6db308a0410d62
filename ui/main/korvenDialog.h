// The main dialog: CONVERT, EXIT and HELP, the six page buttons and the page
// shown below them. It owns the Settings record (loaded at construction,
// saved at destruction) and, between a successful CONVERT and the end of its
// results, the conversion.
//
// A dialog that takes the main dialog's place in the frame (the conversion
// results, the drum XI editor) does so with showInPlace(view) after
// beginBusy(), and gives it back with returnAsClient(); the results end the
// conversion with endConversion(), which does both and destroys it.
#pragma once

#include "ConversionOwner.h"
#include "InPlaceHost.h"
#include "MidiPreview.h"
#include "Page.h"

#include "ui/common/MyButton.h"
#include "ui/common/TemplateDialog.h"

#include "engine/driver/ConversionDriver.h"
#include "settings/Settings.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korven::ui {

class MainFrame;

class korvenDialog : public TemplateDialog, public ConversionOwner, public InPlaceHost {
    Q_OBJECT
public:
    struct Options {
        // The MIDI preview's SoundFont and audio outputs; by default the
        // SoundFont of the settings file and the system's outputs.
        std::optional<MidiPreviewConfig> preview;
        // A MIDI file named on the command line (or by the desktop when it
        // opens a file with the application): when it is a convertible MIDI
        // file whose path fits, it becomes the MIDI file to convert in place
        // of the settings' one, and the MIDI File page lists its directory.
        std::string midiFile;
    };

    // Loads the settings file and the patch set it names (reporting a patch
    // set that can't be opened), then builds the pages. The start directory
    // is the current directory now.
    explicit korvenDialog(Options options = {}, QWidget* parent = nullptr);
    // Saves the settings in the start directory (the patch set is not saved).
    ~korvenDialog() override;

    Settings& settings() { return *settings_; }
    const std::string& startDirectory() const { return startDirectory_; }

    // 0 before the first page is shown, then 1 to 6.
    int currentPage() const { return currentPage_; }
    Page& page(int number) const { return *pages_.at(number - 1); }
    MyButton* button(int id) const { return control<MyButton>(id); }
    // Shows page `number` unless it is shown already, and gives it the focus.
    void selectPage(int number);

    // CONVERT: runs the conversion; its failure is shown and cleaned up, its
    // success shown by the results view, which keeps the application busy.
    void convert();
    // HELP: the help topic of the page shown.
    void help();
    // Before the application ends (EXIT or the frame's close box): a patch
    // set changed since it was loaded or saved is saved, discarded or the
    // exit cancelled as the user answers; then the settings are saved, and a
    // failure to write them is reported. False: the user cancelled.
    bool confirmExit();
    // The patch set differs from the one last loaded or saved.
    bool patchSetChanged() const;
    // The patch set in Settings is the one in its file now.
    void patchSetStored();

    // The frame's client handling.
    void setFrame(MainFrame* frame) { frame_ = frame; }
    MainFrame* frame() const { return frame_; }
    // Lending its place in the frame to another view (InPlaceHost).
    QWidget* hostWidget() override { return this; }
    void beginBusy() override;
    void endBusy() override;
    void showInPlace(QWidget* view) override;
    void returnAsClient() override;
    void showStatus(const QString& text) override;

    // The conversion from a successful CONVERT until its results end.
    Conversion* conversion() const override { return conversion_.get(); }
    // Destroys the conversion (an automatic channel count goes back to 0)
    // and returns as the client.
    void endConversion() override;
    // The frame's bottom bar names the module written.
    void moduleSaved(const std::string& path) override;

    // Builds the view that shows a successful conversion; by default the
    // results dialog. It is shown in this dialog's place.
    using ResultsViewFactory = std::function<QWidget*(korvenDialog&, Conversion&)>;
    void setResultsViewFactory(ResultsViewFactory factory) { resultsView_ = std::move(factory); }

private:
    void loadSettings();
    void buildPages(const Options& options);
    void chooseStartFile(const std::string& path);
    void connectButtons();
    void setChildrenEnabled(bool enabled);
    void showResults();
    void cleanUpAfterFailure();
    bool savePatchSetForExit();
    void reportUnsavedSettings();
    void end();

    std::unique_ptr<Settings> settings_;
    std::string startDirectory_;
    std::string soundFont_;
    std::array<std::unique_ptr<Page>, 6> pages_;
    int currentPage_ = 0;
    std::unique_ptr<Conversion> conversion_;
    std::unique_ptr<Settings> storedPatchSet_; // as loaded or last saved
    MainFrame* frame_ = nullptr;
    QPointer<QWidget> inPlace_;
    ResultsViewFactory resultsView_;
};

} // namespace korven::ui
