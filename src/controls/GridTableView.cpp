#include "GridTableView.h"

#include "GridRowIndicator.h"
#include "ResourceStrings.h"

#include <QHeaderView>
#include <QPainter>

namespace controls {

GridTableView::GridTableView(QWidget *parent)
    : QTableView(parent)
{
    setVerticalHeader(new GridRowIndicator(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setHighlightSections(false);
}

void GridTableView::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        commitData(editor);
}

void GridTableView::makeRowCurrent(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    for (int c = 0; column < 0 && c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            column = c;
    if (column < 0)
        return;
    const QModelIndex index = model()->index(row, column);
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (currentIndex() == index && selected.size() == 1 && selected.first().row() == row)
        return;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

QModelIndex GridTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Without cell editing the rows are all there is to move through; the item view
    // would only change the column, which a whole-row selection does not show.
    if (editTriggers() == QAbstractItemView::NoEditTriggers
        && (cursorAction == MoveHome || cursorAction == MoveEnd))
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(cursorAction, modifiers);
}

void GridTableView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (currentIndex().isValid()) {
        // The whole row is selected; the frame shows which of its cells has the focus
        // (and edits, in a grid that edits in its cells).
        const QRect cell = visualRect(currentIndex()).adjusted(0, 0, -1, -1);
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Base), 2));
        painter.drawRect(cell.adjusted(1, 1, 0, 0));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawRect(cell);
    }
    if (!model() || model()->rowCount() > 0)
        return;
    const QString notice = resourceString(Res::GridNoData);
    if (notice.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, notice);
}

void GridTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    verticalHeader()->viewport()->update(); // the indicator follows the current row
    viewport()->update(); // and the focus frame its cell
}

} // namespace controls
