// One page of the main dialog. The page object lives as long as the main
// dialog and keeps whatever must outlive the page's window; the window
// exists only while the page is shown and fills its controls from Settings
// each time it is created.
#pragma once

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QObject>
#include <QPointer>

namespace korven::ui {

class Page : public QObject {
    Q_OBJECT
public:
    ~Page() override;

    // The help topic of the page.
    int helpContext() const { return helpContext_; }
    // The window while the page is shown, nullptr otherwise.
    TemplateDialog* window() const { return window_; }
    // Creates the window inside `parent` at its template position.
    TemplateDialog* createWindow(QWidget* parent);
    void destroyWindow();
    // Gives the keyboard focus to the window's first control that takes it.
    void focusWindow();

protected:
    explicit Page(int helpContext) : helpContext_(helpContext) {}
    virtual TemplateDialog* buildWindow(QWidget* parent) = 0;

private:
    int helpContext_;
    QPointer<TemplateDialog> window_;
};

// A page whose window needs nothing but Settings: Window(parent, settings).
template <class Window>
class SettingsPage : public Page {
public:
    SettingsPage(int helpContext, Settings& settings) : Page(helpContext), settings_(settings) {}

protected:
    TemplateDialog* buildWindow(QWidget* parent) override { return new Window(parent, settings_); }

private:
    Settings& settings_;
};

} // namespace korven::ui
