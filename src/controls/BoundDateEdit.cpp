// BoundDateEdit: a DateTimeLine bound to a field; a choice in the popup reaches the
// field at once.
#include "BoundDateEdit.h"

#include "DateTimeLine.h"

namespace controls {

BoundDateEdit::BoundDateEdit(Kind kind, QWidget *parent)
    : BoundEditor(parent),
      kind_(kind),
      edit_(new DateTimeLine(kind == Kind::Date ? DateTimeLine::Kind::Date : DateTimeLine::Kind::DateTime, this))
{
    addPart(edit_, true);
    // A typed date goes first, so that the calendar opens on it.
    edit_->setBeforePopup([this] { commit(); });
    connect(edit_, &QLineEdit::textChanged, this, &BoundDateEdit::userEdited);
    connect(edit_, &DateTimeLine::chosen, this, &BoundDateEdit::commit);
}

void BoundDateEdit::setClock(std::function<QDateTime()> now)
{
    edit_->setClock(std::move(now));
}

QLineEdit *BoundDateEdit::lineEdit() const
{
    return edit_;
}

QString BoundDateEdit::text() const
{
    return edit_->text();
}

void BoundDateEdit::showPopup()
{
    edit_->showPopup();
}

void BoundDateEdit::hidePopup()
{
    edit_->hidePopup();
}

QFrame *BoundDateEdit::popup() const
{
    return edit_->popup();
}

QCalendarWidget *BoundDateEdit::calendar() const
{
    return edit_->calendar();
}

void BoundDateEdit::showValue()
{
    if (!link().isActive())
        hidePopup();
    edit_->showValue(link().value());
}

std::optional<QVariant> BoundDateEdit::pendingValue(QString &refusal)
{
    return edit_->typedValue([&refusal](const QString &message) { refusal = message; });
}

void BoundDateEdit::setPartsReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
    edit_->setDropDownEnabled(!readOnly);
}

} // namespace controls
