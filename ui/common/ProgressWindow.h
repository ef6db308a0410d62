// The popup of a long operation: a red bar of the percentage done and the
// operation's title, centred over the main window. It takes no input, cannot
// be closed by the user and lives exactly as long as the outermost ProgInt.
#pragma once

#include "platform/Progress.h"

#include <QFrame>

namespace korven::ui {

class ProgressWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 240;
    static constexpr int kClientHeight = 30;
    static constexpr int kBarHeight = 28;
    static constexpr double kScale = 2.4; // pixels per percent

    // Shown at once; its first paint comes with the next pumped message.
    ProgressWindow(const ProgInt& owner, QWidget* mainWindow);

    const ProgInt& owner() const { return owner_; }
    // The 240 x 30 area the bar and title are painted in.
    QWidget* client() const { return client_; }

    // Asks for a repaint, which happens when messages are pumped.
    void invalidate();
    int invalidations() const { return invalidations_; }
    int paints() const { return paints_; }

    // Width of the bar: percent * 2.4, truncated. It may exceed the client
    // area (more than 100 percent), which then clips it.
    static int barWidth(int16_t percent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ProgressWindowClient;
    void paintClient(class QPainter& painter);
    void centreOver(QWidget* mainWindow);

    const ProgInt& owner_;
    QWidget* client_;
    int invalidations_ = 0;
    int paints_ = 0;
};

} // namespace korven::ui
