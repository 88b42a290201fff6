// The banner panel: an LED-style dot matrix that fills the whole panel (grey between
// the dots, the outer ring of dots lit, the inside unlit; no text of its own) and over
// it a transparent label in yellow bold type. The owning window sets the label's text,
// name and horizontal place; the label is the banner's child.
#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

namespace controls {

class LedBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDotSize = 3;   // each dot is a square of this side
    static constexpr int kDotPitch = 4;  // from one dot to the next, the gap included
    static constexpr int kLabelTop = 6;  // the label's distance from the top edge
    static constexpr int kLabelPixelSize = 19;

    explicit LedBanner(QWidget *parent = nullptr);

    QLabel *label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawMatrix();

    QLabel *label_;  // the banner text, owned as a child
    QPixmap matrix_; // the dot matrix at the current size, redrawn on resize
};

} // namespace controls
