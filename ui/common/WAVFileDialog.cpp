#include "WAVFileDialog.h"

#include "BrowseStart.h"
#include "ErrorDialog.h"
#include "Help.h"
#include "WholeItemHeight.h"

#include "instruments/formats/FileErrorText.h"
#include "platform/ErrorState.h"

#include <QFile>

namespace korven::ui {

namespace {

bool waveFileFilter(const std::string& path) { return IsWaveFile(path); }

QString fileText(const std::string& path) { return QFile::decodeName(path.c_str()); }

void setUpBar(QScrollBar* bar, int maximum, int position) {
    bar->setRange(0, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setValue(position);
}

QString percentText(int value) { return QStringLiteral("%1%").arg(value); }

} // namespace

WAVFileDialog::WAVFileDialog(QWidget* owner, std::string& fileBuffer, WaveReadOptions& options,
                             const QString& caption, WavePreviewConfig previewConfig)
    : TemplateDialog(kTemplate, owner), fileBuffer_(fileBuffer), options_(options),
      preview_(std::move(previewConfig)), fileList_(attach<FileList>(kFileList)) {
    setWindowTitle(caption);
    options_.maximize = false;
    options_.useLoop = false;
    const BrowseStart start = browseStart(fileBuffer_);
    pathBuffer_ = start.directory;
    fileBuffer_ = start.file;

    setUpTriggerBars();
    fileBox()->setText(fileText(fileBuffer_));
    FileLister(*fileList_, pathBuffer_, waveFileFilter);
    shrinkToWholeItems(*fileList_);
    showWaveInfo();
    updateControls();

    connect(&preview_, &WavePreview::finished, this, &WAVFileDialog::playbackFinished);
    pathBox_ =
        new PathBox(*fileBox(), *fileList_, pathBuffer_, waveFileFilter,
                    {[this] { return fileText(fileBuffer_); }, [this](const std::string& f) { return chooseFile(f); },
                     [this](PathBox::Refusal why, const std::string& path) { refuseTypedPath(why, path); }});
    fileList_->setFocus(Qt::OtherFocusReason); // the box comes first in the tab order
    connect(fileList_, &FileList::openRequested, this, &WAVFileDialog::openEntry);
    connect(playButton(), &QPushButton::clicked, this, &WAVFileDialog::playOrStop);
    connect(maximizeBox(), &QCheckBox::clicked, this, [this] { options_.maximize = maximizeBox()->isChecked(); });
    connect(loopBox(), &QCheckBox::clicked, this, [this] { options_.useLoop = loopBox()->isChecked(); });
    connect(control<QPushButton>(1), &QPushButton::clicked, this, &WAVFileDialog::okClicked);
    connect(control<QPushButton>(2), &QPushButton::clicked, this, [this] { done(2); });
    setHelpContext(this, kWaveDialogHelpContext);
    connect(control<QPushButton>(kHelpButton), &QPushButton::clicked, this,
            [] { showHelpTopic(kWaveDialogHelpContext); });
}

WAVFileDialog::~WAVFileDialog() { preview_.stop(); }

void WAVFileDialog::done(int result) {
    preview_.stop();
    TemplateDialog::done(result);
}

void WAVFileDialog::setUpTriggerBars() {
    // The bars get their values before their signals are connected, hence the direct calls that
    // store the first levels: 5 of 0..50 shows "5%", 2 of 0..10 shows "2%".
    setUpBar(startBar(), 50, 5);
    updateStartLevel();
    setUpBar(endBar(), 10, 2);
    updateEndLevel();
    connect(startBar(), &QScrollBar::valueChanged, this, &WAVFileDialog::updateStartLevel);
    connect(endBar(), &QScrollBar::valueChanged, this, &WAVFileDialog::updateEndLevel);
}

void WAVFileDialog::updateStartLevel() {
    options_.startLevel = int16_t(startBar()->value());
    startText()->setText(percentText(options_.startLevel));
}

void WAVFileDialog::updateEndLevel() {
    options_.endLevel = int16_t(endBar()->value());
    endText()->setText(percentText(options_.endLevel));
}

void WAVFileDialog::openEntry() {
    if (const std::optional<std::string> file = OpenFileListEntry(*fileList_, pathBuffer_, waveFileFilter))
        chooseFile(*file);
}

bool WAVFileDialog::chooseFile(const std::string& file) {
    fileBuffer_ = file;
    fileBox()->setText(fileText(fileBuffer_));
    showWaveInfo();
    return true;
}

// In the reader's words; the WAVE chosen before stays chosen.
void WAVFileDialog::refuseTypedPath(PathBox::Refusal why, const std::string& path) {
    if (why == PathBox::Refusal::Missing) setLastError(FileError::CantOpen, path);
    else setLastError(FileError::NotWave);
    ErrorDialog(this, QFile::decodeName(FileErrorText()), kWaveErrorTitle, 1).Execute();
}

// A path typed but not entered is taken first: OK hands back the WAVE it
// chooses, and stays while it lists a folder or can't be taken.
void WAVFileDialog::okClicked() {
    const PathBox::Outcome typed = pathBox_->take();
    if (typed == PathBox::Outcome::Nothing || typed == PathBox::Outcome::Chosen) done(1);
}

// Read as the conversion would read it without trimming or measuring, with
// its loop. A WAVE that cannot be read leaves the previous figures shown;
// only the missing file (no file chosen) goes without a message.
void WAVFileDialog::showWaveInfo() {
    // Read into a local, so that a failed read leaves info_ in step with the figures still shown.
    WaveInfo read;
    if (!ReadWaveInfo(fileBuffer_, read, WaveReadOptions{0, 0, false, true})) {
        if (LastError != FileError::CantOpen)
            ErrorDialog(this, QFile::decodeName(FileErrorText()), kWaveErrorTitle, 1).Execute();
        return;
    }
    info_ = read;
    sizeBox()->setText(QString::number(info_.total));
    rateBox()->setText(QString::number(info_.rate));
    sixteenBitBox()->setChecked(info_.is16Bit != 0);
    showLoop();
}

// A WAVE with a loop offers to keep it, and keeps it unless the user says
// otherwise; one without a loop cannot keep one.
void WAVFileDialog::showLoop() {
    // A negative start means no loop; 0 is a loop from the first sample, shown for example as "0 -
    // 999".
    waveHasLoop_ = info_.loopStart >= 0;
    loopBox()->setChecked(waveHasLoop_);
    options_.useLoop = loopBox()->isChecked();
    loopText()->setText(waveHasLoop_ ? QStringLiteral("%1 - %2").arg(info_.loopStart).arg(info_.loopEnd)
                                     : QString());
    updateControls();
}

// A second press stops the sound; the button reads "Play" again when the
// preview reports its end.
void WAVFileDialog::playOrStop() {
    if (playing_) {
        // stop() emits finished() before it returns, and playbackFinished() clears playing_ on
        // that signal.
        preview_.stop();
        if (playing_) playbackFinished(); // the preview had ended unheard of
        return;
    }
    std::string error;
    if (!preview_.play(fileBuffer_, error)) {
        ErrorDialog(this, QFile::decodeName(error.c_str()), kWavePlaybackErrorTitle, 0).Execute();
        return;
    }
    playing_ = 1;
    updateControls();
}

void WAVFileDialog::playbackFinished() {
    playing_ = 0;
    // No recursion: the preview has closed its device before it emits finished(), so this stop()
    // then returns at once.
    preview_.stop();
    updateControls();
}

void WAVFileDialog::updateControls() {
    // The preview asks SDL on the first call and keeps the answer, so an output device plugged in
    // later does not enable the button.
    playButton()->setEnabled(preview_.hasOutputDevice());
    playButton()->setText(playing_ ? QStringLiteral("Stop") : QStringLiteral("Play"));
    loopBox()->setEnabled(waveHasLoop_);
}

} // namespace korven::ui
