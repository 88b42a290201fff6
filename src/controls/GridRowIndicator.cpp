/*
 * Paints the vertical header of a grid view as a row indicator. Every section gets the style's
 * plain header background, and only the section of the view's current row gets a mark, chosen by
 * the model's RowStateRole header data. Marks are drawn on a 14-unit square centred on the section
 * and scaled to its shorter side. Fixed section sizes and a width of one font height mean no row
 * is measured.
 */
#include "GridRowIndicator.h"

#include "GridRoles.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace controls {

GridRowIndicator::GridRowIndicator(QWidget *parent)
    : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed); // every row as high as the next: no per-row measuring
    setSectionsClickable(true);               // a click beside a row selects it
    setHighlightSections(false);
}

QSize GridRowIndicator::sizeHint() const
{
    // Wide enough for the marks whatever the number of rows.
    return {fontMetrics().height(), QHeaderView::sizeHint().height()};
}

QSize GridRowIndicator::sectionSizeFromContents(int) const
{
    return {fontMetrics().height(), defaultSectionSize()};
}

void GridRowIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    // The current row comes from the parent widget, so the header must sit in an item view; with
    // any other parent no section is marked.
    const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    if (!view || !model() || view->currentIndex().row() != logicalIndex)
        return;
    const QVariant state = model()->headerData(logicalIndex, Qt::Vertical, RowStateRole);
    // A row the model gives no state for shows the plain triangle.
    const RowState rowState = state.isValid() ? RowState(state.toInt()) : RowState::Browsing;

    // The save and restore also undo the translate, scale and rotate below.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(QPalette::WindowText);
    // For example, a 16 by 22 section gives a unit of 16/14, about 1.14, so the triangle's 8 units
    // of height come to about 9 pixels.
    const qreal unit = qMin(rect.width(), rect.height()) / 14.0; // the marks are drawn on a 14-unit square
    painter->translate(QRectF(rect).center());
    painter->scale(unit, unit);
    switch (rowState) {
    case RowState::Browsing: {
        QPainterPath triangle;
        triangle.moveTo(-2.5, -4);
        triangle.lineTo(3, 0);
        triangle.lineTo(-2.5, 4);
        triangle.closeSubpath();
        painter->fillPath(triangle, ink);
        break;
    }
    case RowState::Editing: {
        // The pencil is laid along the x axis and turned so that its tip points to the lower left.
        painter->rotate(-45);
        painter->setPen(QPen(ink, 0.8));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(-2.5, -1.4, 7, 2.8)); // the body
        QPainterPath tip;
        tip.moveTo(-2.5, -1.4);
        tip.lineTo(-5.5, 0);
        tip.lineTo(-2.5, 1.4);
        tip.closeSubpath();
        painter->fillPath(tip, ink);
        break;
    }
    case RowState::Inserting:
        painter->setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        // Three strokes turned 60 degrees apart make six arms.
        for (int i = 0; i < 3; ++i) {
            painter->drawLine(QPointF(0, -4), QPointF(0, 4));
            painter->rotate(60);
        }
        break;
    }
    painter->restore();
}

} // namespace controls
