// The small toolbar along the top of a module panel: flat tool buttons with a
// picture beside their caption, and the parts of a panel's search bar ("查找字段",
// "查找内容", "查找") that every module builds alike.
#pragma once

#include "ControlPictures.h"

#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace controls {

QToolBar *makePanelToolBar(QWidget *parent);
// Adds a tool button named `objectName` with a picture and caption; the caption is
// also its accessible name.
QToolButton *addToolButton(QToolBar *bar, const QString &objectName, ToolPicture picture, const QString &caption);

// The search field box named `objectName`, offering only `items`; "查找字段" is its
// accessible name.
QComboBox *makeSearchFieldBox(const QString &objectName, const QStringList &items, QWidget *parent);
// The search text line named `objectName`; "查找内容" is its accessible name.
QLineEdit *makeSearchTextEdit(const QString &objectName, QWidget *parent);
// The push button "查找" with the search picture, named `objectName`.
QPushButton *makeSearchButton(const QString &objectName, QWidget *parent);

struct ToolBarSearch {
    QComboBox *field;
    QLineEdit *text;
};
// Adds the captioned search field box and text line to `bar`, each caption the buddy
// of its editor; the box fits about six characters, the line sixteen.
ToolBarSearch addSearchFields(QToolBar *bar, const QString &fieldObjectName, const QStringList &items,
                              const QString &textObjectName);

} // namespace controls
