// The small toolbar along the top of a module panel: flat tool buttons with a
// picture beside their caption.
#pragma once

#include "ControlPictures.h"

class QToolBar;
class QToolButton;
class QWidget;

namespace controls {

QToolBar *makePanelToolBar(QWidget *parent);
// Adds a tool button named `objectName` with a picture and caption; the caption is
// also its accessible name.
QToolButton *addToolButton(QToolBar *bar, const QString &objectName, ToolPicture picture, const QString &caption);

} // namespace controls
