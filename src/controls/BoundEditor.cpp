// BoundEditor: the binding, label, look and leaving shared by the bound editors.
#include "BoundEditor.h"

#include "data/Dataset.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTimer>

namespace controls {

namespace {

// Swallows the mouse click whose press took the focus from an editor that refused its
// text, as though the focus had never left: the click chooses no other row and
// presses no button. It lasts until the click's release, or until the event loop has
// come round without one.
class RefusedClick final : public QObject {
public:
    static void swallow() { new RefusedClick; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pressed_ = true;
            return !over_;
        case QEvent::MouseButtonRelease:
            if (!pressed_ || over_)
                return false;
            over_ = true;
            deleteLater();
            return true;
        default:
            return false;
        }
    }

private:
    RefusedClick() : QObject(qApp)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            over_ = true;
            deleteLater();
        });
    }

    bool pressed_ = false; // the press was swallowed: its release goes too
    bool over_ = false;    // the click is past: nothing more is swallowed
};

} // namespace

BoundEditor::BoundEditor(QWidget *parent)
    : QWidget(parent), layout_(new QHBoxLayout(this))
{
    setEnabled(false); // unbound until bind()
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    link_.setShowHandler([this] { refresh(); });
    link_.setPendingReader([this](QString &refusal) -> std::optional<QVariant> {
        std::optional<QVariant> value = pendingValue(refusal);
        if (value && check_) {
            refusal = check_(*value);
            if (!refusal.isEmpty())
                return std::nullopt;
        }
        return value;
    });
    // Queued: the post is still stopping, and the box that tells why comes first.
    link_.setRefusedAtPost([this] { QTimer::singleShot(0, this, &BoundEditor::takeFocus); });
}

void BoundEditor::setLabel(const QString &label)
{
    setAccessibleName(label);
    link_.setCaption(label);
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
    // The editor as a whole, so that neither a click, Tab nor a window's setFocus()
    // can reach its parts.
    const bool active = link_.isActive();
    setEnabled(active);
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
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !link_.commit())
            keepFocusAfterRefusal(reason);
    } else if (watched == focusPart_ && event->type() == QEvent::KeyPress
               && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
               && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // As in a grid's cells. The key goes on: a dialog still closes on it.
        link_.undo();
    }
    return QWidget::eventFilter(watched, event);
}

void BoundEditor::keepFocusAfterRefusal(Qt::FocusReason reason)
{
    if (reason == Qt::MouseFocusReason)
        RefusedClick::swallow();
    takeFocus();
}

void BoundEditor::takeFocus()
{
    // Not when the editor went out of sight (its panel was put away): the text waits.
    if (focusPart_ && focusPart_->isVisible() && focusPart_->isEnabled())
        focusPart_->setFocus(Qt::OtherFocusReason);
}

} // namespace controls
