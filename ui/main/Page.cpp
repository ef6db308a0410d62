#include "Page.h"

#include "ui/common/Help.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace korven::ui {

Page::~Page() { destroyWindow(); }

TemplateDialog* Page::createWindow(QWidget* parent) {
    destroyWindow();
    window_ = buildWindow(parent);
    setHelpContext(window_, helpContext_);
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
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && !control->isHidden()) {
            // In a group of radio buttons the focus goes to the one chosen, so
            // that the space bar does not change the choice.
            QWidget* target = control;
            if (auto* radio = qobject_cast<QRadioButton*>(control))
                if (QButtonGroup* group = radio->group())
                    if (QAbstractButton* chosen = group->checkedButton(); chosen && chosen->isEnabled())
                        target = chosen;
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    window_->setFocus(Qt::OtherFocusReason);
}

} // namespace korven::ui
