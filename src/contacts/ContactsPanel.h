// The contacts panel: the contact group tree on the left, and on the right the
// panel's toolbar above the contact list and its detail pages. It owns its widgets;
// the main window places it and hands it the services it needs.
#pragma once

#include <QWidget>

class QToolBar;
class QToolButton;

namespace controls {
class GroupTree;
}

namespace contacts {

class ContactsPanel : public QWidget {
    Q_OBJECT

public:
    explicit ContactsPanel(QWidget *parent = nullptr);

    controls::GroupTree *tree() const { return tvwFolders_; }
    QToolButton *newGroupButton() const { return newGroup_; }
    QToolButton *deleteGroupButton() const { return deleteGroup_; }
    QToolBar *toolBar() const { return toolBar_; }

private:
    controls::GroupTree *tvwFolders_;
    QToolBar *toolBar_;
    QToolButton *newGroup_;
    QToolButton *deleteGroup_;
};

} // namespace contacts
