// The memo panel: its toolbar with the new-group and delete-group buttons on top, on
// the left the month calendar over the memo group tree, and on the right an empty
// area where the memo list and editor are not built yet. The main window gives the
// tree its commands.
#pragma once

#include <QWidget>

class QToolBar;
class QToolButton;

namespace controls {
class GroupTree;
class MonthCalendar;
}

namespace memos {

class MemoPanel : public QWidget {
    Q_OBJECT

public:
    explicit MemoPanel(QWidget *parent = nullptr);

    controls::GroupTree *tree() const { return tvwMemo_; }
    controls::MonthCalendar *calendar() const { return calendar_; }
    QToolButton *newGroupButton() const { return newGroup_; }
    QToolButton *deleteGroupButton() const { return deleteGroup_; }
    QToolBar *toolBar() const { return toolBar_; }

private:
    QToolBar *toolBar_;
    QToolButton *newGroup_;
    QToolButton *deleteGroup_;
    controls::MonthCalendar *calendar_;
    controls::GroupTree *tvwMemo_;
};

} // namespace memos
