// The list under the quick search box: what a search found, grouped by kind under the
// kind's name, each row with the part that matched marked. It floats over the window
// without taking the focus, so typing goes on in the box while it shows.
#pragma once

#include "search/ShortFieldIndex.h"

#include <QListWidget>

#include <optional>
#include <vector>

namespace quicksearch {

class FoundList : public QListWidget {
    Q_OBJECT

public:
    explicit FoundList(QWidget *parent);

    // The kind's name as its group is headed: "联系人", "通话记录", ...
    static QString kindName(search::ItemKind kind);

    // Shows `hits` grouped by kind, in each group in the order given; the first row
    // current. One hit of an item only (the first given).
    void showHits(const std::vector<search::SearchHit> &hits);
    // A line that is no hit (nothing found, the search failed): shown alone.
    void showNotice(const QString &notice);

    // The hit of the current row; none on a heading or a notice.
    std::optional<search::SearchHit> currentHit() const;
    // Moves the current row to the next (`step` 1) or previous (-1) hit, skipping the
    // headings; stays at the ends.
    void moveCurrent(int step);

signals:
    void hitChosen(const search::SearchHit &hit); // a click on a hit's row

private:
    std::vector<search::SearchHit> hits_; // by the index a row holds
};

} // namespace quicksearch
