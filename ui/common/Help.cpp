/*
 * Passes requests for help to a handler installed per thread and finds which topic applies. Topic
 * numbers are stored as a property on the widgets themselves, so a lookup climbs the parents until
 * it meets one. The search for the topic in front goes from the focused widget to the window and
 * then to its visible direct children.
 */
#include "Help.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace korven::ui {

namespace {
thread_local HelpHandler tHelpHandler;
constexpr const char* kHelpContextProperty = "korvenHelpContext";
} // namespace

HelpHandler setHelpHandler(HelpHandler handler) { return std::exchange(tHelpHandler, std::move(handler)); }

void showHelpTopic(int context) {
    if (tHelpHandler) tHelpHandler(context);
}

void setHelpContext(QWidget* widget, int context) {
    if (widget) widget->setProperty(kHelpContextProperty, context);
}

int helpContextOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant context = w->property(kHelpContextProperty);
        // Zero counts as no topic, so the search goes on to the parent.
        if (context.isValid() && context.toInt() != 0) return context.toInt();
    }
    return 0;
}

int helpContextInFront() {
    QWidget* front = QApplication::activeModalWidget();
    if (!front) front = QApplication::activeWindow();
    if (!front) return 0;
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window says nothing about the one in front.
    if (focus && focus->window() == front->window()) {
        if (const int context = helpContextOf(focus)) return context;
    }
    if (const int context = helpContextOf(front)) return context;
    // A window without a topic of its own (the main frame) has that of the
    // view it shows.
    for (const QWidget* child : front->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant context = child->isVisible() ? child->property(kHelpContextProperty) : QVariant();
        if (context.isValid() && context.toInt() != 0) return context.toInt();
    }
    return 0;
}

} // namespace korven::ui
