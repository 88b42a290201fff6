// BoundTimeEdit: a validator keeps the text a time (or the start of one), so leaving
// never meets a text it has to refuse.
#include "BoundTimeEdit.h"

#include "data/DateText.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace controls {

// Hours 0-23, then optionally ":" minutes 0-59, then ":" seconds 0-59; every prefix of
// a full time matches, anything else is refused while typing.
static const QString typedTimePattern = QStringLiteral(
    R"(([01]?\d|2[0-3])(:([0-5]\d?)?(:([0-5]\d?)?)?)?)");

BoundTimeEdit::BoundTimeEdit(QWidget *parent)
    : BoundEditor(parent), edit_(new QLineEdit(this))
{
    edit_->setValidator(new QRegularExpressionValidator(QRegularExpression(typedTimePattern), edit_));
    addPart(edit_, true);
    connect(edit_, &QLineEdit::textEdited, this, &BoundTimeEdit::userEdited);
}

QString BoundTimeEdit::text() const
{
    return edit_->text();
}

// A typed text as a time; invalid for the empty text.
static QTime parseTyped(const QString &text)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(typedTimePattern));
    if (!whole.match(text).hasMatch())
        return {};
    const QStringList parts = text.split(QLatin1Char(':'));
    auto part = [&](int i) { return i < parts.size() ? parts.at(i).toInt() : 0; };
    return QTime(part(0), part(1), part(2));
}

void BoundTimeEdit::showValue()
{
    const QVariant value = link().value();
    if (value.typeId() == QMetaType::QTime)
        edit_->setText(data::programTime(value.toTime()));
    else if (value.typeId() == QMetaType::QDateTime)
        edit_->setText(data::programTime(value.toDateTime().time()));
    else
        edit_->setText(value.toString()); // null, or a stored text that is no time: as it is
}

std::optional<QVariant> BoundTimeEdit::pendingValue()
{
    const QTime time = parseTyped(edit_->text());
    return time.isValid() ? QVariant(time) : QVariant();
}

void BoundTimeEdit::setPartsReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
}

} // namespace controls
