/*
 * Lets a test get past modal dialogs, which block the call that opens them. A timer keeps firing
 * inside the dialog's own event loop, and closeMessage() records, inspects and closes the dialog
 * from there.
 */
#include "GuiTestHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "ui/common/MessageDialog.h"

namespace korven::test {

namespace fs = std::filesystem;

MessageCatcher::MessageCatcher() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { closeMessage(); });
    timer_.start();
}

MessageCatcher::~MessageCatcher() { timer_.stop(); }

void MessageCatcher::closeMessage() {
    auto* dialog = qobject_cast<ui::MessageDialog*>(QApplication::activeModalWidget());
    // Other modal windows, such as a file dialog, are left alone.
    if (!dialog || !dialog->isVisible()) return;
    seen_.push_back({dialog->title().toStdString(), dialog->text().toStdString(), dialog->showsHelp()});
    if (inspect_) inspect_(*dialog);
    // Answers are used up in order, one per message; after that each gets OK.
    int id = 1;
    if (!answers_.empty()) {
        id = answers_.front();
        answers_.pop_front();
    }
    dialog->done(id);
}

CurrentDirectory::CurrentDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }

CurrentDirectory::~CurrentDirectory() {
    // The error code keeps a failed return from throwing out of the destructor.
    std::error_code ec;
    fs::current_path(previous_, ec);
}

void typePath(QLineEdit& box, const std::string& text, bool enter) {
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, QString::fromStdString(text));
    if (enter) QTest::keyClick(&box, Qt::Key_Return);
}

} // namespace korven::test
