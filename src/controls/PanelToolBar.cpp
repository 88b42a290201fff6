/*
 * Builds the module panel's top toolbar and the parts of its search bar. makePanelToolBar gives a
 * bar that stays put, with 16-pixel icons and text beside them. addToolButton and addSearchFields
 * append widgets to that bar, so the order of the calls is the left-to-right order on the bar. The
 * make functions only create and name a widget under the given parent and leave its placing to the
 * caller; addSearchFields places them together with their caption labels.
 */
#include "PanelToolBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace controls {

QToolBar *makePanelToolBar(QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    // Not movable and not floatable, so the bar keeps the place the panel's layout gives it.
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
    // Added after every widget already on the bar, so buttons line up in the order they are added.
    bar->addWidget(button);
    return button;
}

QComboBox *makeSearchFieldBox(const QString &objectName, const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setAccessibleName(QStringLiteral("查找字段"));
    box->setEditable(false); // only its items
    box->addItems(items);
    return box;
}

QLineEdit *makeSearchTextEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(QStringLiteral("查找内容"));
    return edit;
}

QPushButton *makeSearchButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(toolPicture(ToolPicture::Search), QStringLiteral("查找"), parent);
    button->setObjectName(objectName);
    button->setAccessibleName(QStringLiteral("查找"));
    return button;
}

ToolBarSearch addSearchFields(QToolBar *bar, const QString &fieldObjectName, const QStringList &items,
                              const QString &textObjectName)
{
    // The two leading spaces keep the caption apart from whatever widget sits before it on the
    // bar.
    auto *fieldLabel = new QLabel(QStringLiteral("  查找字段 "), bar);
    bar->addWidget(fieldLabel);
    QComboBox *field = makeSearchFieldBox(fieldObjectName, items, bar);
    field->setMinimumContentsLength(6);
    // This policy sizes the box by the six-character minimum (plus icon room), not by its longest
    // item.
    field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fieldLabel->setBuddy(field);
    bar->addWidget(field);
    auto *textLabel = new QLabel(QStringLiteral("  查找内容 "), bar);
    bar->addWidget(textLabel);
    QLineEdit *text = makeSearchTextEdit(textObjectName, bar);
    // Sixteen advances of 'M' in the line's own font, fixed: if 'M' is 11 pixels wide the line is
    // 176, and longer search text scrolls inside it instead of widening the bar.
    text->setFixedWidth(text->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 16);
    textLabel->setBuddy(text);
    bar->addWidget(text);
    // The labels stay owned by the bar; only the two editors go back for the panel to connect.
    return {field, text};
}

} // namespace controls
