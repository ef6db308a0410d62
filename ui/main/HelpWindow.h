// The help window: one page per help context number, compiled in from
// resources/help/<context>.html. Links between pages work like a browser's,
// with Back and Forward; Contents goes to the list of all topics. Escape
// closes the window.
#pragma once

#include <QWidget>

class QPushButton;
class QTextBrowser;

namespace korven::ui {

inline constexpr int kHelpContentsContext = 10003;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the window at the topic, above the modal dialog on top (usable
    // while it runs) or else above the active window; a number without a
    // page shows a page that says so.
    void showTopic(int context);
    // The context number shown, 0 before the first topic.
    int currentTopic() const { return topic_; }
    QString currentTitle() const;
    QTextBrowser* browser() const { return browser_; }

    static bool hasTopic(int context);

private:
    QSize initialSize() const;
    void stayAbove(QWidget* owner);
    void sourceChanged(const QUrl& url);
    void updateControls();

    QTextBrowser* browser_;
    QPushButton* back_;
    QPushButton* forward_;
    int topic_ = 0;
};

} // namespace korven::ui
