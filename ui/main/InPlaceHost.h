// The dialog that lends its place in the frame to another view (the main
// dialog lends it to the drum XI editor): the pages reach it by this, so
// that they do not depend on the main dialog.
#pragma once

class QString;
class QWidget;

namespace korven::ui {

class InPlaceHost {
public:
    // The host as a widget (the parent of a view that takes its place).
    virtual QWidget* hostWidget() = 0;
    // Sets the busy flag, disables the buttons and the page, shows the wait cursor.
    virtual void beginBusy() = 0;
    // The reverse of beginBusy, and the frame gets the focus.
    virtual void endBusy() = 0;
    // `view` becomes the frame's client in the host's place; the frame takes it.
    virtual void showInPlace(QWidget* view) = 0;
    // The host becomes the client again (the view that had its place is
    // destroyed), then endBusy().
    virtual void returnAsClient() = 0;
    // A line in the frame's bottom bar: what was just done (a file written).
    virtual void showStatus(const QString& text) = 0;

protected:
    ~InPlaceHost() = default;
};

// The main dialog while it exists, nullptr otherwise.
InPlaceHost* inPlaceHost();

} // namespace korven::ui
