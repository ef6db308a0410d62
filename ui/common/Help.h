// Opening the help pages at a topic. The application installs the help
// window; until it does, requests for help do nothing.
#pragma once

#include <functional>

class QWidget;

namespace korven::ui {

// The topic of the message dialogs' Help button.
inline constexpr int kMessageDialogHelpContext = 10002;

using HelpHandler = std::function<void(int context)>;

// Installs the handler for this thread; returns the previous one.
HelpHandler setHelpHandler(HelpHandler handler);
// Shows the help topic with this context number.
void showHelpTopic(int context);

// The help topic of a window (or of a part of one): F1 shows the topic of
// the focused widget or its nearest parent that has one.
void setHelpContext(QWidget* widget, int context);
// The topic of `widget` or of its nearest parent that has one, 0 for none.
int helpContextOf(const QWidget* widget);
// The topic of what the user works in now: the modal dialog on top, else
// the active window (its focused widget first, then the window, then the
// view it shows); 0 for none.
int helpContextInFront();

} // namespace korven::ui
