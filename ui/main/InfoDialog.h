// The results of a successful conversion, shown in the main dialog's place:
// what the MIDI file held, what the module will hold, the programs and drum
// notes that had no instrument and the notes lost with their reasons. From
// here the module is saved, played or given per-sample options; SAVE and
// Cancel end the conversion and give the frame its main dialog back.
#pragma once

#include "ui/common/FigureLabel.h"
#include "ui/common/MyButton.h"
#include "ui/common/MyList.h"
#include "ui/common/TemplateDialog.h"

#include "engine/driver/ConversionResults.h"
#include "engine/midi/MidiFile.h"
#include "engine/module/ConversionStats.h"
#include "settings/Settings.h"

#include <QLabel>

#include <cstdint>

namespace korven::ui {

class ConversionOwner;

class InfoDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2001;
    static constexpr int kHelpContext = 10001;
    static constexpr int kSave = 1, kCancel = 2, kHelp = 998, kPlay = 96, kSampleOptions = 95, kSaveAs = 97;
    static constexpr int kProgramList = 80, kDrumList = 91;
    // The value labels of the MIDI file.
    static constexpr int kFormat = 81, kTracks = 70, kMidiChannels = 72, kBars = 71;
    static constexpr int kMidiNotes = 74, kPan = 75, kVolume = 76, kExpression = 78;
    static constexpr int kModulation = 73, kPitch = 79, kTempo = 77, kHold = 94;
    // The value labels of the module and of the notes lost.
    static constexpr int kChannels = 92, kSongLength = 93, kPatterns = 82, kInstruments = 84, kNotes = 83;
    static constexpr int kLostNoChannel = 85, kLostNoInstrument = 87, kLostDrums = 86;
    static constexpr int kLostZeroVolume = 89, kLostRange = 90, kLostTotal = 88;
    static constexpr int kFigureLabels[] = {
        kFormat,           kTracks,     kMidiChannels,   kBars,        kMidiNotes, kPan,
        kVolume,           kExpression, kModulation,     kPitch,       kTempo,     kHold,
        kChannels,         kSongLength, kPatterns,       kInstruments, kNotes,     kLostNoChannel,
        kLostNoInstrument, kLostDrums,  kLostZeroVolume, kLostRange,   kLostTotal};

    // The owner (the main dialog) has the conversion that `midiFileInfo` and
    // `conversionStats` belong to; SAVE, Play XM and Cancel reach it there.
    InfoDialog(ConversionOwner& owner, Settings& settings, const MidiFileInfo& midiFileInfo,
               ConversionStats& conversionStats);

    // The player library loads and there is an output device to play on.
    bool playerUsable() const { return playerUsable_ != 0; }
    // Between the start and the end of SAVE or Play XM.
    bool working() const { return working_ != 0; }

    MyButton* button(int id) const { return control<MyButton>(id); }
    MyList* programList() const { return control<MyList>(kProgramList); }
    MyList* drumList() const { return control<MyList>(kDrumList); }
    QString labelText(int id) const;

    // The buttons' commands. SAVE writes the module beside the MIDI file,
    // Save As where the user chooses; an existing module is replaced only
    // when the user says so, and a failed save keeps the results for
    // another try.
    void save();
    void saveAs();
    void cancel();
    void playXm();
    void editSampleOptimizations();
    void help();

public slots:
    // Escape stands for Cancel: hiding the dialog would leave the frame empty.
    void reject() override;

private:
    void attachFigureLabels();
    void showMidiFileFigures(const MidiFileInfo& m);
    void showModuleFigures(const ConversionResults& r);
    void fillLists(const ConversionResults& r);
    void setValue(int id, unsigned value);
    void setValues(int id, unsigned value, unsigned inParentheses);
    QString templateText(int id) const;
    void connectButtons();
    void writeModule(const std::string& path, bool chosen);
    bool replaceConfirmed(const std::string& path);
    void beginWork();
    void endWork();
    void stabilize();
    void endConversion();

    ConversionOwner& owner_;
    Settings& settings_;
    const MidiFileInfo& midiFileInfo_;
    ConversionStats& conversionStats_;
    int16_t playerUsable_ = 0;
    int16_t working_ = 0;
    bool ended_ = false;
};

} // namespace korven::ui
