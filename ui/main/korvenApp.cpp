/*
 * Joins the frame, the main dialog, the help window and the progress window, and controls how they
 * start and end. The object filters the events of the whole application, so F1 is caught here
 * before the receiving widget sees it. A request to end the session is cancelled while the busy
 * flag, set by the main dialog, is on.
 */
#include "korvenApp.h"

#include "BusyFlag.h"
#include "HelpWindow.h"
#include "MainFrame.h"

#include "ui/common/DisplayColors.h"
#include "ui/common/Help.h"
#include "ui/common/ProgressWindowSink.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSessionManager>
#include <QWidget>

namespace korven::ui {

korvenApp::korvenApp(korvenDialog::Options options) : help_(std::make_unique<HelpWindow>()) {
    readDisplayColorCount();
    // The handler and the filter come before the main dialog, because loading the settings there
    // can already open a message dialog in which F1 may be pressed.
    setHelpHandler([help = help_.get()](int context) { help->showTopic(context); });
    QCoreApplication::instance()->installEventFilter(this);
    mainDialog_ = new korvenDialog(std::move(options));
    frame_ = std::make_unique<MainFrame>(kFrameCaption, mainDialog_, kProductNotice);
    mainDialog_->setFrame(frame_.get());
    frame_->setCloseGuard([dialog = mainDialog_] { return dialog->confirmExit(); });
    progress_ = std::make_unique<GuiProgress>(frame_.get());
    connect(frame_.get(), &MainFrame::closed, QCoreApplication::instance(), &QCoreApplication::quit);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &korvenApp::refuseShutdownWhileBusy);
}

// The help window is no longer needed once the main dialog is gone.
korvenApp::~korvenApp() {
    // The progress window was given the frame, so it goes first. The handler holds a plain pointer
    // to the help window and is cleared before that window is destroyed.
    progress_.reset();
    frame_.reset();
    setHelpHandler(nullptr);
    help_->close();
}

void korvenApp::showMainWindow() {
    frame_->setWindowState(Qt::WindowNoState);
    frame_->showNormal();
}

// F1 shows the help topic of the window or dialog in front, modal ones
// included (their event loops deliver keys through the same filter).
bool korvenApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        const auto* receiver = qobject_cast<const QWidget*>(watched);
        // Context 0 means no topic: a receiver that is not a widget, or has no topic, falls back
        // to the window in front.
        int context = receiver ? helpContextOf(receiver) : 0;
        if (context == 0) context = helpContextInFront();
        if (context != 0) {
            showHelpTopic(context);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void korvenApp::refuseShutdownWhileBusy(QSessionManager& manager) {
    if (applicationBusy()) manager.cancel();
}

} // namespace korven::ui
