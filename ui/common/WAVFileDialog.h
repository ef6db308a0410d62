// The WAVE-to-XI dialog: walks the disks in a file list that shows only
// WAVE files, shows the chosen WAVE's size, rate, width and loop, plays it,
// and takes the conversion options: the trigger levels that trim the quiet
// start and end, Maximize Volume, and whether the WAVE's loop is kept. The
// box above the list takes a typed or pasted folder or WAVE (PathBox); a
// path it can't take is reported as "WAVE Error", like a WAVE that can't be
// read.
//
//   std::string wave = currentDirectory + "/";
//   WaveReadOptions options;
//   WAVFileDialog dialog(this, wave, options, "Select a WAVE to convert into a XI");
//   if (dialog.Execute() == 1 && !wave.empty()) ConvertWaveToXi(wave, options, key, report);
#pragma once

#include "FileList.h"
#include "FileLister.h"
#include "PathBox.h"
#include "TemplateDialog.h"
#include "WavePreview.h"

#include "instruments/formats/WaveReader.h"
#include "instruments/formats/XiFormat.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <string>

namespace korven::ui {

inline constexpr int kWaveDialogHelpContext = 10017;

class WAVFileDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 4001;
    static constexpr int kFileBox = 10, kEndBar = 11, kEndText = 12, kFileList = 13, kSizeBox = 14,
                         k16BitBox = 15, kRateBox = 16, kMaximizeBox = 17, kPlayButton = 18, kLoopBox = 20,
                         kStartBar = 25, kStartText = 27, kLoopText = 43, kHelpButton = 998;

    // fileBuffer holds the initial file (callers pass the current directory
    // and "/", so that none is chosen) and receives the WAVE opened in the
    // list. `options` follows the controls while the dialog runs: the start
    // level (0..50 %, first 5), the end level (0..10 %, first 2), Maximize
    // Volume and the loop (both off at first). Execute() returns 1 for OK and
    // 2 for Cancel or Escape; closing stops a preview that plays.
    WAVFileDialog(QWidget* owner, std::string& fileBuffer, WaveReadOptions& options, const QString& caption,
                  WavePreviewConfig previewConfig = {});
    ~WAVFileDialog() override;

    const std::string& chosenFile() const { return fileBuffer_; }
    const std::string& directory() const { return pathBuffer_; }
    const WaveReadOptions& options() const { return options_; }
    // The chosen WAVE as read for display: untrimmed, with its loop.
    const WaveInfo& waveInfo() const { return info_; }
    bool playing() const { return playing_ != 0; }
    WavePreview& preview() { return preview_; }

    QLineEdit* fileBox() const { return control<QLineEdit>(kFileBox); }
    QPushButton* playButton() const { return control<QPushButton>(kPlayButton); }
    FileList* fileList() const { return fileList_; }
    QLineEdit* sizeBox() const { return control<QLineEdit>(kSizeBox); }
    QLineEdit* rateBox() const { return control<QLineEdit>(kRateBox); }
    QCheckBox* sixteenBitBox() const { return control<QCheckBox>(k16BitBox); }
    QCheckBox* loopBox() const { return control<QCheckBox>(kLoopBox); }
    QLineEdit* loopText() const { return control<QLineEdit>(kLoopText); }
    QScrollBar* startBar() const { return control<QScrollBar>(kStartBar); }
    QLineEdit* startText() const { return control<QLineEdit>(kStartText); }
    QScrollBar* endBar() const { return control<QScrollBar>(kEndBar); }
    QLineEdit* endText() const { return control<QLineEdit>(kEndText); }
    QCheckBox* maximizeBox() const { return control<QCheckBox>(kMaximizeBox); }

public slots:
    void done(int result) override;

private:
    void setUpTriggerBars();
    void updateStartLevel();
    void updateEndLevel();
    void openEntry();
    bool chooseFile(const std::string& file);
    void refuseTypedPath(PathBox::Refusal why, const std::string& path);
    void okClicked();
    void showWaveInfo();
    void showLoop();
    void playOrStop();
    void playbackFinished();
    void updateControls();

    std::string& fileBuffer_;
    WaveReadOptions& options_;
    std::string pathBuffer_;
    WaveInfo info_;
    bool waveHasLoop_ = false;
    int16_t playing_ = 0;
    WavePreview preview_;
    FileList* fileList_;
    PathBox* pathBox_; // owned by the file box
};

inline constexpr const char* kWaveErrorTitle = "WAVE Error";
inline constexpr const char* kWavePlaybackErrorTitle = "WAVE playback error";

} // namespace korven::ui
