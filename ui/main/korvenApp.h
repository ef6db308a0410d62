// The application: the frame "KORVEN v1.4" with the main dialog as its
// client and the product notice in its bottom bar, the progress window of
// long operations, and the help window (F1 opens it anywhere at the topic
// of the window in front).
#pragma once

#include "korvenDialog.h"

#include <QObject>

#include <memory>

class QSessionManager;

namespace korven::ui {

class GuiProgress;
class HelpWindow;
class MainFrame;

inline constexpr const char* kFrameCaption = "KORVEN v1.4";
inline constexpr const char* kProductNotice = "KORVEN v1.4  -  MIDI to XM module converter";

class korvenApp : public QObject {
    Q_OBJECT
public:
    // Reads the display's colour count, builds the main dialog (which loads
    // the settings and the patch set) and the frame around it.
    explicit korvenApp(korvenDialog::Options options = {});
    // Destroys the frame and with it the main dialog, which saves the settings.
    ~korvenApp() override;

    MainFrame& frame() const { return *frame_; }
    korvenDialog& mainDialog() const { return *mainDialog_; }
    HelpWindow& helpWindow() const { return *help_; }

    // Shows the frame normally, at its fixed size, whatever state the
    // window system asked for at start.
    void showMainWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refuseShutdownWhileBusy(QSessionManager& manager);

    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<MainFrame> frame_;
    korvenDialog* mainDialog_ = nullptr; // a child of the frame
    std::unique_ptr<GuiProgress> progress_;
};

} // namespace korven::ui
