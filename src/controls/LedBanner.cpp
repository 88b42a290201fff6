// The banner panel: the dot matrix is drawn once per size into a pixmap, so the
// label moving over it every tick only copies the uncovered part back.
#include "LedBanner.h"

#include "ControlPictures.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

namespace controls {

namespace {

const QColor background(128, 128, 128);
const QColor litDot(230, 210, 140);
const QColor unlitDot(57, 43, 32);

// How many dots fit along `length`, and where the first one starts so that the
// matrix sits in the middle.
struct DotLine {
    int count;
    int start;
};

DotLine dotLine(int length)
{
    const int gap = LedBanner::kDotPitch - LedBanner::kDotSize;
    const int count = std::max(0, (length + gap) / LedBanner::kDotPitch);
    const int used = count > 0 ? count * LedBanner::kDotPitch - gap : 0;
    return {count, (length - used) / 2};
}

} // namespace

LedBanner::LedBanner(QWidget *parent)
    : QWidget(parent), label_(new QLabel(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);

    QFont font = label_->font();
    font.setFamilies(songFamilies());
    font.setPixelSize(kLabelPixelSize);
    font.setBold(true);
    label_->setFont(font);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::yellow);
    label_->setPalette(palette);
    label_->setAutoFillBackground(false);
    label_->setTextFormat(Qt::PlainText);
    label_->setCursor(Qt::PointingHandCursor);
    label_->move(0, kLabelTop);
}

void LedBanner::paintEvent(QPaintEvent *event)
{
    if (matrix_.size() != size() * devicePixelRatio())
        drawMatrix();
    QPainter painter(this);
    const QRect area = event->rect();
    painter.drawPixmap(area, matrix_, QRectF(area.topLeft() * matrix_.devicePixelRatio(), area.size() * matrix_.devicePixelRatio()));
}

void LedBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    matrix_ = QPixmap();
}

void LedBanner::drawMatrix()
{
    matrix_ = QPixmap(size() * devicePixelRatio());
    matrix_.setDevicePixelRatio(devicePixelRatio());
    matrix_.fill(background);
    QPainter painter(&matrix_);
    const DotLine columns = dotLine(width());
    const DotLine rows = dotLine(height());
    for (int row = 0; row < rows.count; ++row) {
        for (int column = 0; column < columns.count; ++column) {
            const bool ring = row == 0 || row == rows.count - 1 || column == 0 || column == columns.count - 1;
            painter.fillRect(columns.start + column * kDotPitch, rows.start + row * kDotPitch, kDotSize, kDotSize,
                             ring ? litDot : unlitDot);
        }
    }
}

} // namespace controls
