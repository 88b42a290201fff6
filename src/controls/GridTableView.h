// The table view inside a grid: whole rows selected, one current row, the row
// indicator at the left, rows of one fixed height, and the notice of an empty grid
// (the built-in "<No data to display>", nothing once that text is empty) in the
// middle of the viewport. Every grid frames its current cell, the one that has the
// focus (where F2 or typing edits, in a grid that edits in its cells); Home and End go
// to the first and last row of a grid that does not edit. Owned by its grid widget.
#pragma once

#include <QTableView>

namespace controls {

class GridTableView : public QTableView {
    Q_OBJECT
public:
    explicit GridTableView(QWidget *parent = nullptr);

    // Hands what an open cell editor holds to the model now (before its row is posted).
    void commitOpenEditor();
    // Makes the row current and the only one selected, keeping the current column (the
    // first visible one when there is none), and scrolls to it; nothing when it already is.
    void makeRowCurrent(int row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

} // namespace controls
