/*
 * Supplies file dialogs through a replaceable object. fileDialogs() returns the installed object
 * of this thread or else the Qt one, whose open() and save() share run() and differ only in the
 * accept mode. Paths and file names cross between std::string and QString in the file system's
 * encoding, titles and filters as UTF-8.
 */
#include "FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>

namespace korven::ui {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// Each pattern, then its lower- and upper-case forms where they differ.
QStringList casedPatterns(const QString& patterns) {
    // "*.ini" gives "*.ini *.INI"; "*.Ini" gives three forms. Repeats are dropped and the order is
    // kept.
    QStringList result;
    for (const QString& pattern : patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
        for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!result.contains(form)) result << form;
    return result;
}

class PlatformFileDialogs : public FileDialogs {
public:
    std::optional<std::string> open(const FileDialogRequest& request) override {
        return run(request, QFileDialog::AcceptOpen);
    }
    std::optional<std::string> save(const FileDialogRequest& request) override {
        return run(request, QFileDialog::AcceptSave);
    }

private:
    static std::optional<std::string> run(const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
        const std::string& initial = request.initialDirectory;
        const QString directory = initial.empty() ? QDir::currentPath() : QFile::decodeName(initial.c_str());
        QFileDialog dialog(request.owner, text(request.title), directory);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(request.options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(qtNameFilters(request.filter));
        if (!request.fileName.empty()) dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
        // Cancelling and an empty selection look the same to the caller.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    }
};

PlatformFileDialogs& platformDialogs() {
    thread_local PlatformFileDialogs dialogs;
    return dialogs;
}

// Not owned: whoever installs an object must keep it alive until another replaces it, and must do
// so on the thread that uses it.
thread_local FileDialogs* tInstalled = nullptr;

} // namespace

FileDialogs& fileDialogs() { return tInstalled ? *tInstalled : platformDialogs(); }

FileDialogs* setFileDialogs(FileDialogs* dialogs) {
    FileDialogs* previous = tInstalled;
    tInstalled = dialogs;
    return previous;
}

QStringList qtNameFilters(const std::string& filter) {
    const QStringList parts = text(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Steps through whole pairs. "A|*.a|" splits into "A", "*.a" and an empty part; the last has
    // no partner, so the loop ends before it.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) continue;
        filters << QStringLiteral("%1 (%2)").arg(parts[i], casedPatterns(parts[i + 1]).join(QLatin1Char(' ')));
    }
    return filters;
}

} // namespace korven::ui
