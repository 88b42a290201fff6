#include "GridHeader.h"

#include "GridRoles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>

namespace controls {

GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool GridHeader::isFilterable(int logicalIndex) const
{
    return model() && model()->headerData(logicalIndex, Qt::Horizontal, FilterableRole).toBool();
}

int GridHeader::buttonWidth() const
{
    return fontMetrics().height() * 3 / 4 + 4;
}

int GridHeader::arrowWidth() const
{
    return style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, this) + 4;
}

QSize GridHeader::markSize() const
{
    const int width = fontMetrics().height() / 2 + 1;
    return {width, width / 2};
}

int GridHeader::markRoom() const
{
    return markSize().height() + 2;
}

QRect GridHeader::buttonRectIn(const QRect &section) const
{
    // Clear of the resize grip at the section's right edge.
    const int gap = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this) + 1;
    const int w = buttonWidth();
    const int h = qMin(w + 2, section.height() - 2);
    return {section.right() - gap - w + 1, section.center().y() - h / 2, w, h};
}

QRect GridHeader::sectionRect(int logicalIndex) const
{
    return {sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height()};
}

QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    if (!isFilterable(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    return buttonRectIn(sectionRect(logicalIndex));
}

QRect GridHeader::captionRect(int logicalIndex) const
{
    return partsIn(sectionRect(logicalIndex), logicalIndex).caption;
}

QRect GridHeader::sortMarkRect(int logicalIndex) const
{
    return partsIn(sectionRect(logicalIndex), logicalIndex).mark;
}

GridHeader::Parts GridHeader::partsIn(const QRect &section, int logicalIndex) const
{
    Parts parts;
    parts.caption = section.adjusted(0, 0, -2, 0);
    if (isFilterable(logicalIndex))
        parts.caption.setRight(buttonRectIn(section).left() - 1);
    if (SortState(model()->headerData(logicalIndex, Qt::Horizontal, SortStateRole).toInt()) == SortState::None)
        return parts;
    const QString caption = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const int textWidth = fontMetrics().horizontalAdvance(caption) + 2 * margin;
    if (parts.caption.width() - arrowWidth() >= textWidth) {
        // Beside the caption, at the right end.
        parts.mark = QRect(parts.caption.right() - arrowWidth() + 1, section.top(), arrowWidth(), section.height());
        parts.caption.setRight(parts.mark.left() - 1);
    } else {
        // A narrow column: above the caption's middle, in the room kept over the text.
        const int room = qMax(markRoom(), (section.height() - fontMetrics().height()) / 2);
        parts.mark = QRect(parts.caption.center().x() - arrowWidth() / 2, section.top(), arrowWidth(), room);
    }
    return parts;
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const Parts parts = partsIn(rect, logicalIndex);
    if (isFilterable(logicalIndex)) {
        const QRect button = buttonRectIn(rect);
        const bool filtered = model()->headerData(logicalIndex, Qt::Horizontal, FilteredRole).toBool();
        const QColor ink = filtered ? palette().color(QPalette::Highlight) : palette().color(QPalette::ButtonText);
        // Framed, so that it reads as a button and not as the sort arrow beside it.
        painter->setPen(filtered ? ink : palette().color(QPalette::Mid));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(button.adjusted(0, 0, -1, -1));
        QPainterPath arrow; // a small triangle pointing down
        const QPointF c = QRectF(button).center();
        const qreal half = button.width() / 4.0;
        arrow.moveTo(c.x() - half, c.y() - half / 2);
        arrow.lineTo(c.x() + half, c.y() - half / 2);
        arrow.lineTo(c.x(), c.y() + half / 2 + 1);
        arrow.closeSubpath();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(arrow, ink);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    if (!parts.mark.isEmpty()) {
        // A triangle of one size wherever it stands (the style's own arrow shrinks with
        // its room); ascending points up, as the users' other programs show it.
        const auto sort = SortState(model()->headerData(logicalIndex, Qt::Horizontal, SortStateRole).toInt());
        const QSizeF size = markSize();
        const QPointF c = QRectF(parts.mark).center();
        const qreal top = c.y() - size.height() / 2, bottom = c.y() + size.height() / 2;
        const qreal tip = sort == SortState::Ascending ? top : bottom, base = sort == SortState::Ascending ? bottom : top;
        QPainterPath mark;
        mark.moveTo(c.x() - size.width() / 2, base);
        mark.lineTo(c.x() + size.width() / 2, base);
        mark.lineTo(c.x(), tip);
        mark.closeSubpath();
        QColor ink = palette().color(QPalette::WindowText);
        ink.setAlpha(180);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(mark, ink);
        painter->setRenderHint(QPainter::Antialiasing, false);
    }
    option.rect = parts.caption;
    option.sortIndicator = QStyleOptionHeader::None;
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();
}

QSize GridHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Room for the sort mark whether the column is sorted now or later: best fit runs
    // after a load, and a click on the caption sorts without fitting again.
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (isFilterable(logicalIndex))
        size.rwidth() += buttonWidth() + 2;
    size.rwidth() += arrowWidth();
    // And room above the caption, with as much below it, for the mark of a narrow column.
    size.setHeight(qMax(size.height(), fontMetrics().height() + 2 * markRoom()));
    return size;
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        const int section = logicalIndexAt(pos);
        if (section >= 0 && filterButtonRect(section).contains(pos)) {
            event->accept();
            emit filterButtonClicked(section);
            return;
        }
    }
    QHeaderView::mousePressEvent(event);
}

} // namespace controls
