#include "XIFileDialog.h"

#include "BrowseStart.h"
#include "FileLister.h"
#include "WholeItemHeight.h"

#include "instruments/access/InstrumentFile.h"

#include <QFile>
#include <QPushButton>

namespace korven::ui {

namespace {

// Room for the 30 characters the browser shows of a name, terminated.
constexpr int kNameLength = 30;

// Names are bytes of the file: UTF-8 when they decode as such, else the
// Latin-1 of older files.
QString nameText(const char* name) {
    const QByteArray bytes(name);
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
}

} // namespace

XIFileDialog::XIFileDialog(QWidget* owner, std::string& fileBuffer, const QString& caption, int16_t xiOnly)
    : TemplateDialog(kTemplate, owner), fileBuffer_(fileBuffer), xiOnly_(xiOnly),
      filter_([this](const std::string& path) { return passesFilter(path); }),
      fileList_(attach<FileList>(kFileList)), sampleList_(attach<MyList>(kSampleList, QColor(255, 0, 0))) {
    setWindowTitle(caption);
    const BrowseStart start = browseStart(fileBuffer_);
    pathBuffer_ = start.directory;
    fileBuffer_ = start.file;

    fileBox()->setText(QFile::decodeName(fileBuffer_.c_str()));
    FileLister(*fileList_, pathBuffer_, filter_);
    showContents();
    shrinkToWholeItems(*fileList_);
    shrinkToWholeItems(*sampleList_);

    pathBox_ = new PathBox(*fileBox(), *fileList_, pathBuffer_, filter_,
                           {[this] { return QFile::decodeName(fileBuffer_.c_str()); },
                            [this](const std::string& f) { return chooseFile(f); },
                            [this](PathBox::Refusal why, const std::string& path) { refuseTypedPath(why, path); }});
    fileList_->setFocus(Qt::OtherFocusReason); // the box comes first in the tab order

    connect(fileList_, &FileList::openRequested, this, &XIFileDialog::openEntry);
    connect(control<QPushButton>(1), &QPushButton::clicked, this, &XIFileDialog::okClicked);
    connect(control<QPushButton>(2), &QPushButton::clicked, this, [this] { done(2); });
}

QStringList XIFileDialog::sampleTexts() const {
    QStringList texts;
    for (int i = 0; i < sampleList_->count(); ++i) texts << sampleList_->item(i)->text();
    return texts;
}

bool XIFileDialog::passesFilter(const std::string& path) const {
    return xiOnly_ != 0 ? IsXiFile(path) != 0 : IsInstrumentFile(path) != 0;
}

void XIFileDialog::openEntry() {
    if (const std::optional<std::string> file = OpenFileListEntry(*fileList_, pathBuffer_, filter_)) chooseFile(*file);
}

bool XIFileDialog::chooseFile(const std::string& file) {
    fileBuffer_ = file;
    fileBox()->setText(QFile::decodeName(fileBuffer_.c_str()));
    showContents();
    return true;
}

// The file chosen before stays chosen; the contents shown are the typed
// path's, which can't be taken.
void XIFileDialog::refuseTypedPath(PathBox::Refusal why, const std::string& path) {
    sampleList_->clear();
    sampleList_->addItem(kSamplesHeading);
    instrumentBox()->clear();
    if (why == PathBox::Refusal::Missing) formatBox()->setText(kCantOpenInstrumentText);
    else formatBox()->setText(xiOnly_ != 0 && IsInstrumentFile(path) ? kNotXiText : kUnrecognizedFormatText);
}

// A path typed but not entered is taken first: OK hands back the file it
// chooses, and stays while it lists a folder or can't be taken.
void XIFileDialog::okClicked() {
    const PathBox::Outcome typed = pathBox_->take();
    if (typed == PathBox::Outcome::Nothing || typed == PathBox::Outcome::Chosen) done(1);
}

// The format box keeps its text when no file is chosen, as it did before.
void XIFileDialog::showContents() {
    sampleList_->clear();
    sampleList_->addItem(kSamplesHeading);
    instrumentBox()->clear();
    if (fileBuffer_.empty()) return;
    const InstrumentFileGuard file(fileBuffer_);
    if (!file.opened()) {
        formatBox()->setText(kCantOpenInstrumentText);
        return;
    }
    if (!DetectInstrumentFormat()) {
        formatBox()->setText(kUnrecognizedFormatText);
        return;
    }
    formatBox()->setText(InstrumentFormatName());
    char name[kNameLength + 1] = {};
    GetInstrumentName(name, kNameLength);
    instrumentBox()->setText(nameText(name));
    showSampleNames();
}

// Samples without a name are left out; a sample header that cannot be read
// replaces the whole list with the corruption notice.
void XIFileDialog::showSampleNames() {
    const int count = GetSampleCount();
    for (int i = 0; i < count; ++i) {
        char name[kNameLength + 1] = {};
        if (!GetSampleName(name, kNameLength, i)) {
            sampleList_->clear();
            sampleList_->addItems({kSamplesHeading, kCorruptInstrumentEntry});
            return;
        }
        if (name[0] != '\0') sampleList_->addItem(nameText(name));
    }
}

} // namespace korven::ui
