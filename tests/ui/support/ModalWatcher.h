// Answers the modal dialogs that a dialog under test opens in its own event
// loops: every 10 ms the active modal widget is looked at, and the first
// time a dialog of a class with a handler is on top, that handler runs on it.
//
//   ModalWatcher watcher;
//   watcher.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, 2); });
//   dialog.Execute();
//   EXPECT_EQ(watcher.seen(), (std::vector<std::string>{"DeviceDialog"}));
#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "ui/common/ErrorDialog.h"
#include "ui/common/TemplateDialog.h"

namespace korven::test {

// Clicks button `id` of a template dialog with the mouse.
inline void clickButton(ui::TemplateDialog& dialog, int id) {
    auto* button = dialog.control<QAbstractButton>(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

// What an error box showed.
struct ShownError {
    std::string text;
    std::string title;
    bool help = false;
    QWidget* owner = nullptr;
};

class ModalWatcher {
public:
    ModalWatcher() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
        // Error boxes are recorded and closed with OK unless a test says otherwise.
        on<ui::ErrorDialog>([this](ui::ErrorDialog& d) {
            errors_.push_back({d.text().toStdString(), d.title().toStdString(), d.showsHelp(), d.parentWidget()});
            clickButton(d, 1);
        });
    }

    template <class Dialog>
    void on(std::function<void(Dialog&)> handler) {
        const std::string name = Dialog::staticMetaObject.className();
        handlers_.insert(handlers_.begin(),
                         Handler{name.substr(name.rfind(':') + 1),
                                 [](QWidget* w) { return qobject_cast<Dialog*>(w) != nullptr; },
                                 [handler](QWidget* w) { handler(*qobject_cast<Dialog*>(w)); }});
    }

    // The classes of the dialogs answered, in order (without namespace).
    const std::vector<std::string>& seen() const { return seen_; }
    const std::vector<ShownError>& errors() const { return errors_; }

private:
    void look() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || handled(top) || !top->isVisible()) return;
        answered_.emplace_back(top);
        for (const Handler& handler : handlers_) {
            if (!handler.matches(top)) continue;
            seen_.push_back(handler.name);
            handler.run(top);
            return;
        }
    }
    bool handled(QWidget* w) const {
        for (const QPointer<QWidget>& p : answered_)
            if (p == w) return true;
        return false;
    }

    struct Handler {
        std::string name;
        std::function<bool(QWidget*)> matches;
        std::function<void(QWidget*)> run;
    };

    QTimer timer_;
    std::vector<Handler> handlers_; // the latest first
    std::vector<QPointer<QWidget>> answered_;
    std::vector<std::string> seen_;
    std::vector<ShownError> errors_;
};

} // namespace korven::test
