// The platform's file open and save dialogs, behind one interface so that
// tests can choose the file instead of a user.
//
//   FileDialogRequest request{this, kPatchFileFilter, "/home/me/patches", "gm.kvp", kLoadPatchTitle,
//                             {.hideReadOnly = true, .fileMustExist = true}};
//   if (std::optional<std::string> chosen = fileDialogs().open(request)) load(*chosen);
#pragma once

#include <QStringList>

#include <optional>
#include <string>

class QWidget;

namespace korven::ui {

struct FileDialogOptions {
    bool hideReadOnly = false;  // no "open read-only" choice (the dialogs here offer none anyway)
    bool fileMustExist = false; // only an existing file can be chosen
};

struct FileDialogRequest {
    QWidget* owner = nullptr;
    // Pairs of display text and pattern, each followed by '|':
    // "KORVEN patches (*.kvp)|*.kvp|". A pattern may hold several
    // wildcards separated by ';'.
    std::string filter;
    std::string initialDirectory; // empty: the current directory
    std::string fileName;         // the name first offered, may be empty
    std::string title;
    FileDialogOptions options;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file's full path, or nothing when the user cancelled.
    virtual std::optional<std::string> open(const FileDialogRequest& request) = 0;
    // Saving never asks before an existing file is chosen: the callers
    // update such a file in place.
    virtual std::optional<std::string> save(const FileDialogRequest& request) = 0;
};

// The dialogs in use on this thread: the platform's unless a test installed others.
FileDialogs& fileDialogs();
// Installs `dialogs` (nullptr: the platform's again) and returns the
// previous ones, nullptr for the platform's. The caller keeps ownership.
FileDialogs* setFileDialogs(FileDialogs* dialogs);

// The filter as Qt's name filters: one "text (patterns)" entry per pair.
// Patterns are offered in lower and upper case as well, so that
// "ultramid.ini" also finds ULTRAMID.INI on a case-sensitive filesystem.
QStringList qtNameFilters(const std::string& filter);

} // namespace korven::ui
