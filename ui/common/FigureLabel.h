// A one-line label for a figure, "<name>\t: <value>": the text never wraps,
// and its tab stands for a stop shared by the figures of one dialog, so
// that their colons line up while a five-digit value still fits.
#pragma once

#include <QLabel>

#include <vector>

namespace korven::ui {

class FigureLabel : public QLabel {
    Q_OBJECT
public:
    explicit FigureLabel(QWidget* parent = nullptr);

    // The distance in pixels from the label's left edge to the text after
    // the tab; 0 (the default) puts one space's width after the name.
    void setTabStop(int pixels);
    int tabStop() const { return tabStop_; }

    // The width the text takes in this label's font with its tab stop.
    int textWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The width of the name (the text before the tab) and a space.
    int nameWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int tabStop_ = 0;
};

// Gives every label the tab stop of the widest name among them.
void alignFigureTabs(const std::vector<FigureLabel*>& labels);

} // namespace korven::ui
