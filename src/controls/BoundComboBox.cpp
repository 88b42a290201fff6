// BoundComboBox: choosing an item hands it over at once; typed text (free text only)
// waits for the editor to be left.
#include "BoundComboBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace controls {

BoundComboBox::BoundComboBox(ListStyle style, QWidget *parent)
    : BoundEditor(parent), style_(style), combo_(new QComboBox(this))
{
    combo_->setEditable(style == ListStyle::FreeText);
    addPart(combo_, true);
    connect(combo_, &QComboBox::activated, this, &BoundComboBox::itemChosen);
    if (style == ListStyle::FreeText) {
        combo_->setInsertPolicy(QComboBox::NoInsert); // typed texts do not become items
        connect(combo_->lineEdit(), &QLineEdit::textChanged, this, &BoundComboBox::userEdited);
    }
}

void BoundComboBox::setItems(const QStringList &items)
{
    commit(); // a typed text goes to the field before the list changes under it
    {
        // The new list is not the user's change.
        const QSignalBlocker quiet(combo_);
        const QSignalBlocker quietLine(combo_->lineEdit()); // none for a fixed list
        combo_->clear();
        combo_->addItems(items);
    }
    refresh();
}

QStringList BoundComboBox::items() const
{
    QStringList items;
    for (int i = 0; i < combo_->count(); ++i)
        items << combo_->itemText(i);
    return items;
}

QString BoundComboBox::text() const
{
    return combo_->currentIndex() < 0 && !combo_->isEditable() ? combo_->placeholderText() : combo_->currentText();
}

void BoundComboBox::itemChosen()
{
    if (userEdited())
        commit();
}

void BoundComboBox::showValue()
{
    const QString text = link().text();
    const int index = combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo_->setCurrentIndex(index);
    if (combo_->isEditable())
        combo_->setEditText(text);
    else
        combo_->setPlaceholderText(index < 0 ? text : QString()); // a stored value outside the list still shows
}

std::optional<QVariant> BoundComboBox::pendingValue(QString &)
{
    return textOrNull(combo_->currentText());
}

void BoundComboBox::setPartsReadOnly(bool readOnly)
{
    combo_->setEnabled(!readOnly);
}

} // namespace controls
