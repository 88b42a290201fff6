#include "ContactsPanel.h"

#include "controls/ControlPictures.h"
#include "controls/GroupTree.h"
#include "controls/PanelToolBar.h"

#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace contacts {

ContactsPanel::ContactsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gb_Cus"));
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("cxSplitter1"));
    splitter->setChildrenCollapsible(false);

    tvwFolders_ = new controls::GroupTree(splitter);
    tvwFolders_->setObjectName(QStringLiteral("tvwFolders"));
    tvwFolders_->setAccessibleName(QStringLiteral("客户分组"));

    auto *right = new QWidget(splitter);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    toolBar_ = controls::makePanelToolBar(right);
    newGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton11"), controls::ToolPicture::New, QStringLiteral("新组别"));
    deleteGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton12"), controls::ToolPicture::Delete, QStringLiteral("刪除组别"));
    rightLayout->addWidget(toolBar_);
    rightLayout->addStretch(1);

    splitter->addWidget(tvwFolders_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
}

} // namespace contacts
