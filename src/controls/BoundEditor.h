// What every editor bound to a dataset field shares: the binding, the label that is its
// accessible name, the error callback, a disabled look while the dataset is closed, a
// read-only look on a read-only dataset, and handing over the value when it is left.
// The editor owns its FieldLink and its parts; the window owns the editor.
#pragma once

#include "FieldLink.h"

#include <QList>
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
    void unbind() { link_.detach(); }
    data::Dataset *dataset() const { return link_.dataset(); }
    QString fieldName() const { return link_.fieldName(); }

    // The caption the window shows beside the editor; read by screen readers.
    void setLabel(const QString &label);
    QString label() const { return accessibleName(); }

    // Errors of the dataset and refused input ("Invalid Date"); the windows route them
    // to the standard error box. The default writes them to the debug log.
    void setErrorHandler(ErrorHandler handler) { link_.setErrorHandler(std::move(handler)); }

    // Asked for every value the editor is about to hand over: false refuses it (the
    // check tells the user why) and the field keeps its value, which the editor shows
    // again. Unset: every value the editor itself takes is handed over.
    void setValueCheck(std::function<bool(const QVariant &value)> check) { check_ = std::move(check); }

    // Whether the editor holds a change the field has not received yet.
    bool isModified() const { return link_.isModified(); }
    // Hands the change over now, as leaving the editor does; false when it was refused
    // (reported, and the field's value shown again).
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
    // What the editor holds; nothing when the text is refused (the editor reports why).
    virtual std::optional<QVariant> pendingValue() = 0;
    // A read-only dataset: the parts show the value but take no changes.
    virtual void setPartsReadOnly(bool readOnly) = 0;

    // Shows the field anew with the look its binding calls for.
    void refresh();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The dataset names the field by the label the user reads beside it.
    void handLabelToDataset();

    FieldLink link_;              // the binding to the dataset's field
    std::function<bool(const QVariant &)> check_; // the window's own rule for a value; may be unset
    QHBoxLayout *layout_;         // the parts, left to right
    QList<QWidget *> parts_;      // enabled only while the binding is active
    QWidget *focusPart_ = nullptr; // the part that takes the focus
    bool refreshing_ = false;     // showing the field: content signals are not the user's
};

} // namespace controls
