// BoundTextEdit: any change of the text but its own showing of the field starts editing
// (typing, pasting, or a screen reader setting it); leaving hands the text over.
#include "BoundTextEdit.h"

namespace controls {

BoundTextEdit::BoundTextEdit(QWidget *parent)
    : BoundEditor(parent), edit_(new TextLine(this))
{
    addPart(edit_, true);
    connect(edit_, &QLineEdit::textChanged, this, &BoundTextEdit::userEdited);
}

QString BoundTextEdit::text() const
{
    return edit_->wholeText();
}

void BoundTextEdit::showValue()
{
    edit_->setWholeText(link().text());
    edit_->setReadOnly(partsReadOnly_ || edit_->isCut());
    edit_->home(false);
}

std::optional<QVariant> BoundTextEdit::pendingValue(QString &)
{
    return textOrNull(edit_->wholeText());
}

void BoundTextEdit::setPartsReadOnly(bool readOnly)
{
    partsReadOnly_ = readOnly;
    edit_->setReadOnly(readOnly || edit_->isCut());
}

} // namespace controls
