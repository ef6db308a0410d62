// Helpers of the browser tests: a catcher for the message dialogs that open
// meanwhile, the current directory for a while, and the names a file list
// shows (opening an entry as a user does and the screenshots come from the
// GUI suites' shared support, PatchesTestSupport.h).
#pragma once

#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include "GuiTestHelpers.h"
#include "PatchesTestSupport.h"
#include "ui/common/FileList.h"

class QWidget;

namespace korven::test {

// The names of the entries of one kind, in list order.
std::vector<std::string> entryNames(const ui::FileList& list, ui::EntryKind kind);

} // namespace korven::test
