#include "MemoPanel.h"

#include "controls/GroupTree.h"
#include "controls/MonthCalendar.h"
#include "controls/PanelToolBar.h"

#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace memos {

MemoPanel::MemoPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("gb_Memo"));
    toolBar_ = controls::makePanelToolBar(this);
    newGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton6"), controls::ToolPicture::New, QStringLiteral("新组别"));
    deleteGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton7"), controls::ToolPicture::Delete, QStringLiteral("刪除组别"));

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    calendar_ = new controls::MonthCalendar(left);
    calendar_->setObjectName(QStringLiteral("RzCalendar1"));
    calendar_->setAccessibleName(QStringLiteral("提醒日期"));
    tvwMemo_ = new controls::GroupTree(left);
    tvwMemo_->setObjectName(QStringLiteral("tvwMemo"));
    tvwMemo_->setAccessibleName(QStringLiteral("备忘录分组"));
    leftLayout->addWidget(calendar_);
    leftLayout->addWidget(tvwMemo_, 1);
    auto *right = new QWidget(splitter);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({320, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(splitter, 1);
}

} // namespace memos
