#include "HelpWindow.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace korven::ui {

namespace {

QString topicPath(int context) { return QStringLiteral(":/help/%1.html").arg(context); }
QUrl topicUrl(int context) { return QUrl(QStringLiteral("qrc") + topicPath(context)); }

// The context number of a help page's address, 0 for any other address.
int contextOf(const QUrl& url) {
    const QString name = url.fileName();
    if (!name.endsWith(QStringLiteral(".html"))) return 0;
    bool ok = false;
    const int context = name.chopped(5).toInt(&ok);
    return ok ? context : 0;
}

QString missingTopicPage(int context) {
    return QStringLiteral("<h2>No help</h2><p>There is no help topic with the context number %1.</p>"
                          "<p><a href=\"qrc:/help/%2.html\">Contents</a></p>")
        .arg(context)
        .arg(kHelpContentsContext);
}

} // namespace

// About 75 characters by 32 lines of its font, so that larger fonts get a
// larger window, within the screen.
QSize HelpWindow::initialSize() const {
    const QFontMetrics metrics = fontMetrics();
    QSize size(metrics.averageCharWidth() * 75, metrics.height() * 32);
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    return size;
}

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)), back_(new QPushButton(tr("Back"), this)),
      forward_(new QPushButton(tr("Forward"), this)) {
    setWindowTitle(QStringLiteral("KORVEN Help"));
    resize(initialSize());
    auto* contents = new QPushButton(tr("Contents"), this);
    auto* close = new QPushButton(tr("Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {contents, back_, forward_}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    browser_->setOpenExternalLinks(false);

    connect(contents, &QPushButton::clicked, this, [this] { showTopic(kHelpContentsContext); });
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::sourceChanged);
    connect(browser_, &QTextBrowser::historyChanged, this, &HelpWindow::updateControls);
    updateControls();
}

bool HelpWindow::hasTopic(int context) { return QFile::exists(topicPath(context)); }

void HelpWindow::showTopic(int context) {
    if (hasTopic(context)) {
        browser_->setSource(topicUrl(context));
    } else {
        browser_->setHtml(missingTopicPage(context));
        topic_ = context;
    }
    stayAbove(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow());
    show();
    raise();
    activateWindow();
}

// A modal dialog blocks every window but its own transient windows, and the
// window manager keeps a transient window above the one it belongs to: as a
// transient window of the dialog on top (or of the main window) the help can
// be read and used while that dialog waits, and does not open behind it.
void HelpWindow::stayAbove(QWidget* owner) {
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    winId(); // the native window, to be given its owner before it is shown
    QWindow* handle = windowHandle();
    if (!handle) return;
    QWindow* ownerHandle = ownerWindow ? ownerWindow->windowHandle() : nullptr;
    // Asked from the help window itself: it keeps an owner still shown.
    if (ownerWindow == this)
        ownerHandle =
            handle->transientParent() && handle->transientParent()->isVisible() ? handle->transientParent() : nullptr;
    if (handle->transientParent() != ownerHandle) handle->setTransientParent(ownerHandle);
}

QString HelpWindow::currentTitle() const { return browser_->documentTitle(); }

void HelpWindow::sourceChanged(const QUrl& url) {
    topic_ = contextOf(url);
    setWindowTitle(currentTitle().isEmpty() ? QStringLiteral("KORVEN Help")
                                            : QStringLiteral("KORVEN Help - %1").arg(currentTitle()));
}

void HelpWindow::updateControls() {
    back_->setEnabled(browser_->isBackwardAvailable());
    forward_->setEnabled(browser_->isForwardAvailable());
}

} // namespace korven::ui
