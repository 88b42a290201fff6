// The column headers of a data grid: the caption, the sort arrow of the column the grid
// is sorted by, and on each column that offers it a filter button (a small arrow at the
// right end, drawn in the highlight colour while the filter tests that column). A press
// on the button asks for the column's filter drop-down instead of sorting. What to draw
// comes from the model's header roles (GridRoles.h). Owned by its view.
#pragma once

#include <QHeaderView>

namespace controls {

class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit GridHeader(QWidget *parent = nullptr);

    // Where a column's filter button is, in viewport coordinates; empty when it has none.
    QRect filterButtonRect(int logicalIndex) const;
    // Where the caption and the sort mark are drawn, in viewport coordinates; the mark's
    // rectangle is empty when the column is not sorted. The mark stands beside the
    // caption where there is room, else above it, in room every header keeps above its
    // captions for it: it never hides text, and it is as large in either place.
    QRect captionRect(int logicalIndex) const;
    QRect sortMarkRect(int logicalIndex) const;

signals:
    void filterButtonClicked(int logicalIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Parts {
        QRect caption;
        QRect mark; // empty when not sorted
    };
    Parts partsIn(const QRect &section, int logicalIndex) const;
    QRect sectionRect(int logicalIndex) const;
    bool isFilterable(int logicalIndex) const;
    int buttonWidth() const;
    int arrowWidth() const;   // the room for the sort mark beside a caption
    QSize markSize() const;   // the sort mark's triangle
    int markRoom() const;     // the room for the sort mark above a caption
    QRect buttonRectIn(const QRect &section) const;
};

} // namespace controls
