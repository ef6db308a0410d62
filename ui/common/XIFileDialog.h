// The instrument browser: walks the disks in a file list that shows only
// instrument and sample files (or only XI files) and, for the file opened in
// it, shows the format, the instrument name and the names of its samples.
// The box above the list takes a typed or pasted folder or file (PathBox);
// a path it can't take is reported in the format box, like every failure.
//
//   std::string file = currentInstrumentFile;  // or the current directory and "/"
//   XIFileDialog browser(this, file, "Select an instrument for MIDI Prog 5", 0);
//   if (browser.Execute() == 1) use(file);      // possibly empty
#pragma once

#include "FileList.h"
#include "FileLister.h"
#include "MyList.h"
#include "PathBox.h"
#include "TemplateDialog.h"

#include <QLineEdit>
#include <QStringList>

#include <cstdint>
#include <string>

namespace korven::ui {

class XIFileDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 4000;
    static constexpr int kFileBox = 10, kInstrumentBox = 11, kSampleList = 12, kFileList = 13, kFormatBox = 14;

    // fileBuffer holds the initial file and receives the file opened in the
    // browser; it may be emptied at once when its directory cannot be
    // entered or it names no file. xiOnly non-zero lists XI files only.
    // Execute() returns 1 for OK and 2 for Cancel or Escape.
    XIFileDialog(QWidget* owner, std::string& fileBuffer, const QString& caption, int16_t xiOnly);

    const std::string& chosenFile() const { return fileBuffer_; }
    const std::string& directory() const { return pathBuffer_; }
    bool listsXiOnly() const { return xiOnly_ != 0; }

    QLineEdit* fileBox() const { return control<QLineEdit>(kFileBox); }
    QLineEdit* formatBox() const { return control<QLineEdit>(kFormatBox); }
    QLineEdit* instrumentBox() const { return control<QLineEdit>(kInstrumentBox); }
    FileList* fileList() const { return fileList_; }
    MyList* sampleList() const { return sampleList_; }
    // The texts of the samples list, the heading first.
    QStringList sampleTexts() const;

private:
    bool passesFilter(const std::string& path) const;
    void openEntry();
    bool chooseFile(const std::string& file);
    void refuseTypedPath(PathBox::Refusal why, const std::string& path);
    void okClicked();
    void showContents();
    void showSampleNames();

    std::string& fileBuffer_;
    int16_t xiOnly_;
    const FileFilter filter_;
    std::string pathBuffer_;
    FileList* fileList_;
    MyList* sampleList_;
    PathBox* pathBox_; // owned by the file box
};

// The samples heading and the in-dialog failure texts.
inline constexpr const char* kSamplesHeading = "Samples";
inline constexpr const char* kCantOpenInstrumentText = "Can't open the file";
inline constexpr const char* kUnrecognizedFormatText = "Unrecognized file format";
inline constexpr const char* kNotXiText = "Not an XI file";
inline constexpr const char* kCorruptInstrumentEntry = "** CORRUPT FILE **";

} // namespace korven::ui
