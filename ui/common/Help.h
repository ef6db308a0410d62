// Opening the help pages at a topic. The application installs the help
// window; until it does, requests for help do nothing.
#pragma once

#include <functional>

namespace korven::ui {

// The topic of the message dialogs' Help button.
inline constexpr int kMessageDialogHelpContext = 10002;

using HelpHandler = std::function<void(int context)>;

// Installs the handler for this thread; returns the previous one.
HelpHandler setHelpHandler(HelpHandler handler);
// Shows the help topic with this context number.
void showHelpTopic(int context);

} // namespace korven::ui
