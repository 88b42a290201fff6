// BoundTimeEdit: a DateTimeLine for times bound to a field.
#include "BoundTimeEdit.h"

#include "DateTimeLine.h"

namespace controls {

BoundTimeEdit::BoundTimeEdit(QWidget *parent)
    : BoundEditor(parent), edit_(new DateTimeLine(DateTimeLine::Kind::Time, this))
{
    addPart(edit_, true);
    // Each text change starts editing, except the changes that showValue makes during a refresh,
    // which are not counted as the user's.
    connect(edit_, &QLineEdit::textChanged, this, &BoundTimeEdit::userEdited);
}

QLineEdit *BoundTimeEdit::lineEdit() const
{
    return edit_;
}

QString BoundTimeEdit::text() const
{
    return edit_->text();
}

void BoundTimeEdit::showValue()
{
    edit_->showValue(link().value());
}

std::optional<QVariant> BoundTimeEdit::pendingValue(QString &refusal)
{
    // Whatever message typedValue reports becomes the refusal; with no value returned, the field
    // keeps its value and the editor keeps the text.
    return edit_->typedValue([&refusal](const QString &message) { refusal = message; });
}

void BoundTimeEdit::setPartsReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
}

} // namespace controls
