// The box "快速查找" of the main window: what is typed is looked for in everything the
// file holds as it is typed, the hits listed under the box grouped by kind (FoundList).
// Up and Down move in the list, Enter or a click brings the hit up, Escape closes the
// list and gives the focus back to where it was before the box took it.
#pragma once

#include "search/ShortFieldIndex.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <vector>

namespace platform {
class MessageBoxes;
}
namespace search {
class QuickSearch;
}

namespace quicksearch {

class FoundList;

class QuickSearchBox : public QLineEdit {
    Q_OBJECT

public:
    // Brings a hit up; false when the item is gone.
    using Opener = std::function<bool(const search::SearchHit &hit)>;

    QuickSearchBox(search::QuickSearch &search, platform::MessageBoxes &boxes, Opener opener, QWidget *parent);
    ~QuickSearchBox() override;

    FoundList *foundList() const { return list_; }

    // Ctrl+F: the focus comes to the box with its text selected, the list showing what
    // it finds.
    void takeFocus();
    // Looks for the box's text and lists what is found (the long texts' hits join it as
    // they come); an empty box closes the list.
    void searchText();
    // Brings up the list's current hit; the list closes. When the item is gone, the
    // search runs again and the list stays.
    void openCurrentHit();
    // Closes the list; the focus goes back to where it was before the box took it.
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showList();
    void placeList();
    void longTextsFound(const QString &typed, const std::vector<search::SearchHit> &hits);
    void openHit(const search::SearchHit &hit);
    void rememberFocus(QWidget *old, QWidget *now);

    search::QuickSearch &search_;
    platform::MessageBoxes &boxes_;
    Opener opener_;
    FoundList *list_;
    std::vector<search::SearchHit> hits_; // of the text searched last: short fields, then long texts
    bool longTextsPending_ = false;       // the long texts' hits of that search have not come yet
    QPointer<QWidget> focusBefore_;       // where the focus was before the box took it
};

} // namespace quicksearch
