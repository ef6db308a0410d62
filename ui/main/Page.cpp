/*
 * Owns a page's single window: createWindow() deletes the previous one before building the next,
 * so pointers to the old window must not be kept.
 */
#include "Page.h"

namespace korven::ui {

Page::~Page() { destroyWindow(); }

TemplateDialog* Page::createWindow(QWidget* parent) {
    destroyWindow();
    window_ = buildWindow(parent);
    window_->show();
    return window_;
}

void Page::destroyWindow() {
    delete window_.data();
    window_ = nullptr;
}

void Page::focusWindow() {
    if (!window_) return;
    for (QWidget* control : window_->controls()) {
        // Takes the first control Tab can reach; if there is none, the window itself gets the
        // focus.
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && !control->isHidden()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    window_->setFocus(Qt::OtherFocusReason);
}

} // namespace korven::ui
