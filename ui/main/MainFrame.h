// The application's main window: a fixed-size frame with a caption, a
// minimise box and no sizing, a client (the main dialog, or a dialog that
// takes its place for a while) and a bottom bar with the product notice.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace korven::ui {

class ProgressGadget;

class MainFrame : public QWidget {
    Q_OBJECT
public:
    // The bottom bar's height with an 8-point notice on a screen of 96 dots
    // per inch; larger fonts make it taller.
    static constexpr int kBottomBarHeight = 20;

    // Sized once from the client: its size plus the bottom bar.
    MainFrame(const QString& caption, QWidget* client, const QString& notice);

    QWidget* client() const { return client_; }
    // Shows `client` in the client area in place of the current one, which
    // is hidden (not destroyed: its owner decides what becomes of it).
    void setClient(QWidget* client);
    ProgressGadget* bottomBar() const { return bar_; }
    // Asked before the frame closes (EXIT, the close box): false keeps it open.
    void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }
    int bottomBarHeight() const { return barHeight_; }

signals:
    // The frame agreed to close: the application ends.
    void closed();

protected:
    // Refused while the application is busy or when the guard says no.
    void closeEvent(QCloseEvent* event) override;
    // A request to maximise leaves the frame at its fixed size.
    void changeEvent(QEvent* event) override;

private:
    QPointer<QWidget> client_;
    std::function<bool()> closeGuard_;
    ProgressGadget* bar_;
    int barHeight_;
};

// A 32 × 32 picture for the frame and the task bar.
QIcon applicationIcon();

} // namespace korven::ui
