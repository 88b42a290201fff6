#include "PanelToolBar.h"

#include <QToolBar>
#include <QToolButton>

namespace controls {

QToolBar *makePanelToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

QToolButton *addToolButton(QToolBar *bar, const QString &objectName, ToolPicture picture, const QString &caption)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setIcon(toolPicture(picture));
    button->setText(caption);
    button->setAccessibleName(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace controls
