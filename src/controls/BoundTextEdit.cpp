// BoundTextEdit: any change of the text but its own showing of the field starts editing
// (typing, pasting, or a screen reader setting it); leaving hands the text over.
#include "BoundTextEdit.h"

#include <QLineEdit>
#include <limits>

namespace controls {

BoundTextEdit::BoundTextEdit(QWidget *parent)
    : BoundEditor(parent), edit_(new QLineEdit(this))
{
    edit_->setMaxLength(std::numeric_limits<int>::max());
    addPart(edit_, true);
    connect(edit_, &QLineEdit::textChanged, this, &BoundTextEdit::userEdited);
}

QString BoundTextEdit::text() const
{
    return edit_->text();
}

void BoundTextEdit::showValue()
{
    edit_->setText(link().text());
    edit_->home(false);
}

std::optional<QVariant> BoundTextEdit::pendingValue(QString &)
{
    return textOrNull(edit_->text());
}

void BoundTextEdit::setPartsReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
}

} // namespace controls
