// BoundEditor: the binding, label, look and leaving shared by the bound editors.
#include "BoundEditor.h"

#include "data/Dataset.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace controls {

BoundEditor::BoundEditor(QWidget *parent)
    : QWidget(parent), layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    link_.setShowHandler([this] { refresh(); });
    link_.setPendingReader([this]() -> std::optional<QVariant> {
        std::optional<QVariant> value = pendingValue();
        if (value && check_ && !check_(*value))
            return std::nullopt;
        return value;
    });
}

void BoundEditor::setLabel(const QString &label)
{
    setAccessibleName(label);
    if (focusPart_)
        focusPart_->setAccessibleName(label);
    handLabelToDataset();
}

void BoundEditor::handLabelToDataset()
{
    if (dataset() && !label().isEmpty())
        dataset()->setFieldCaption(fieldName(), label());
}

void BoundEditor::addPart(QWidget *part, bool takesFocus)
{
    layout_->addWidget(part);
    parts_.append(part);
    part->setEnabled(false); // unbound until bind()
    if (takesFocus && !focusPart_) {
        focusPart_ = part;
        setFocusProxy(part);
        setFocusPolicy(part->focusPolicy());
        part->installEventFilter(this);
        // Enter finishes a single line the way leaving it does.
        if (auto *edit = qobject_cast<QLineEdit *>(part))
            connect(edit, &QLineEdit::returnPressed, this, &BoundEditor::commit);
    }
}

QVariant BoundEditor::textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool BoundEditor::userEdited()
{
    return !refreshing_ && link_.userEdited();
}

void BoundEditor::refresh()
{
    const bool active = link_.isActive();
    for (QWidget *part : std::as_const(parts_))
        part->setEnabled(active);
    setPartsReadOnly(active && link_.isReadOnly());
    const QScopedValueRollback<bool> showing(refreshing_, true);
    showValue();
}

bool BoundEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == focusPart_ && event->type() == QEvent::FocusOut) {
        // Opening a popup or switching windows does not leave the editor; whatever is
        // still pending reaches the field before the next post in any case.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            link_.commit();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
