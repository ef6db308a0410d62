// Helpers of the browser tests: a catcher for the message dialogs that open
// meanwhile, the current directory for a while, opening a file list entry as
// a user does, and screenshots.
#pragma once

#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "GuiTestHelpers.h"
#include "ui/common/FileList.h"

class QWidget;

namespace korven::test {

// Selects the first entry with this name and presses the space bar on it;
// false when there is none.
bool openEntry(ui::FileList& list, const std::string& name);
// The names of the entries of one kind, in list order.
std::vector<std::string> entryNames(const ui::FileList& list, ui::EntryKind kind);

// Shows the widget and saves it as <build>/screenshots/<name>.png.
void saveScreenshot(QWidget& widget, const char* name);

} // namespace korven::test
