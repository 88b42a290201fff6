// Draws and edits a data grid's cells by their column's kind: check boxes centred in
// the cell and toggled by a click or the space bar; memo cells in a multi-line editor
// that opens taller than the row; dates, times and date-times in the record editors'
// line (DateTimeLine: typed freely, dates with a drop-down calendar, Up and Down move
// to another row), which fits its cell. The first change of an editor's value is
// reported (the grid then puts the row into editing, as the row indicator shows); a
// cell is written only when its editor's value was changed, so opening and leaving an
// editor changes nothing. A text that is no date or time is refused through refused()
// and the cell keeps its value. Owned by its view.
#pragma once

#include "GridColumn.h"

#include <QDate>
#include <QStyledItemDelegate>
#include <functional>

namespace controls {

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridCellDelegate(std::function<ColumnKind(int column)> kindOf, std::function<QDate()> today,
                     std::function<void(const QModelIndex &index)> typed, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // A value typed into a cell was refused; the message says why. Sent while the view
    // commits the editor: a receiver that shows a box should be queued.
    void refused(const QString &message);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // The delegate's signals are sent from the view's const calls into it.
    GridCellDelegate *signalling() const { return const_cast<GridCellDelegate *>(this); }

    std::function<ColumnKind(int column)> kindOf_;
    std::function<QDate()> today_; // what "Today" in a date cell's calendar gives
    std::function<void(const QModelIndex &index)> typed_; // an editor's value first differs from the cell's
};

} // namespace controls
