// BoundCheckBox: a click is a whole change, so it reaches the field at once.
#include "BoundCheckBox.h"

#include <QCheckBox>

namespace controls {

BoundCheckBox::BoundCheckBox(QWidget *parent)
    : BoundEditor(parent), box_(new QCheckBox(this))
{
    addPart(box_, true);
    connect(box_, &QCheckBox::clicked, this, &BoundCheckBox::clicked);
}

void BoundCheckBox::setText(const QString &text)
{
    box_->setText(text);
    setLabel(text);
}

QString BoundCheckBox::text() const
{
    return box_->text();
}

bool BoundCheckBox::isChecked() const
{
    return box_->isChecked();
}

void BoundCheckBox::clicked()
{
    if (userEdited())
        commit();
}

void BoundCheckBox::showValue()
{
    box_->setChecked(link().value().toBool()); // null reads false
}

std::optional<QVariant> BoundCheckBox::pendingValue(QString &)
{
    return QVariant(box_->isChecked());
}

void BoundCheckBox::setPartsReadOnly(bool readOnly)
{
    box_->setEnabled(!readOnly);
}

} // namespace controls
