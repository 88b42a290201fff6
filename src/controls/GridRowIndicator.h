// The narrow column at the left of a grid's rows: a triangle at the current row, a
// pencil while that row is being edited, an asterisk while it is a new row not yet
// posted. It shows no row numbers. A vertical header of its view, which owns it.
#pragma once

#include <QHeaderView>

namespace controls {

class GridRowIndicator : public QHeaderView {
    Q_OBJECT
public:
    explicit GridRowIndicator(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};

} // namespace controls
