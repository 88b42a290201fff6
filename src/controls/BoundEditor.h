// What every editor bound to a dataset field shares: the binding, the label that is its
// accessible name, the error callback, a disabled look while it has no row to show
// (see FieldLink), a read-only look on a read-only dataset, handing over the value when
// it is left, and the user's ways out of a change: a text the editor refuses stays in
// it with the focus, to be mended, and Escape undoes the change not yet posted.
// The editor owns its FieldLink and its parts; the window owns the editor.
#pragma once

#include "FieldLink.h"

#include <QWidget>

class QHBoxLayout;

namespace controls {

class BoundEditor : public QWidget {
    Q_OBJECT
public:
    using ErrorHandler = FieldLink::ErrorHandler;

    // Shows the field of the current row at once; a null dataset unbinds. The dataset
    // must outlive the binding (unbind first, or destroy the editor first).
    void bind(data::Dataset *dataset, const QString &fieldName)
    {
        link_.attach(dataset, fieldName);
        handLabelToDataset();
    }
    data::Dataset *dataset() const { return link_.dataset(); }
    QString fieldName() const { return link_.fieldName(); }

    // The caption the window shows beside the editor; read by screen readers, and
    // naming the editor when a post stops at its text.
    void setLabel(const QString &label);
    QString label() const { return accessibleName(); }

    // Errors of the dataset and refused input ("Invalid Date"); the windows route them
    // to the standard error box. The default writes them to the debug log.
    void setErrorHandler(ErrorHandler handler) { link_.setErrorHandler(std::move(handler)); }

    // Asked for every value the editor is about to hand over: a refusal (why, as the
    // user is told) keeps the value from the field, as a text that is no date is kept.
    // An empty text accepts the value. Unset: every value the editor takes is handed over.
    void setValueCheck(std::function<QString(const QVariant &value)> check) { check_ = std::move(check); }

    // Whether the editor holds a change the field has not received yet.
    bool isModified() const { return link_.isModified(); }
    // Hands the change over now, as leaving the editor does; false when it was refused
    // (told, and the text kept for the user to mend).
    bool commit() { return link_.commit(); }

protected:
    explicit BoundEditor(QWidget *parent);

    // Lays `part` out after the others. The first part that takes the focus becomes
    // the editor's focus proxy and is watched: losing the focus to another control
    // hands the change over.
    void addPart(QWidget *part, bool takesFocus);
    FieldLink &link() { return link_; }
    const FieldLink &link() const { return link_; }

    // The user changed the contents (ignored while the editor is showing the field):
    // puts the dataset into editing; false when refused.
    bool userEdited();

    // A text as a field value: an empty editor stands for null.
    static QVariant textOrNull(const QString &text);

    // Shows the field (link().value(): invalid when null or without a row).
    virtual void showValue() = 0;
    // What the editor holds; nothing when the text is no value, `refusal` saying why.
    virtual std::optional<QVariant> pendingValue(QString &refusal) = 0;
    // A read-only dataset: the parts show the value but take no changes.
    virtual void setPartsReadOnly(bool readOnly) = 0;

    // Shows the field anew with the look its binding calls for.
    void refresh();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The focus left and the text was refused: the focus comes back; the click that
    // took it away is swallowed, so it acts on no other row or control.
    void keepFocusAfterRefusal(Qt::FocusReason reason);
    void takeFocus();
    // The dataset names the field by the label the user reads beside it.
    void handLabelToDataset();

    FieldLink link_;              // the binding to the dataset's field
    std::function<QString(const QVariant &)> check_; // the window's own rule for a value; may be unset
    QHBoxLayout *layout_;         // the parts, left to right
    QWidget *focusPart_ = nullptr; // the part that takes the focus
    bool refreshing_ = false;     // showing the field: content signals are not the user's
};

} // namespace controls
