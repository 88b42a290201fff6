// A single-line text editor bound to a field (TextLine): no length limit, and a value
// too long to edit on one line shown as its start, read-only.
#pragma once

#include "BoundEditor.h"
#include "TextLine.h"

namespace controls {

class BoundTextEdit final : public BoundEditor {
    Q_OBJECT
public:
    explicit BoundTextEdit(QWidget *parent = nullptr);

    TextLine *lineEdit() const { return edit_; }
    QString text() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    TextLine *edit_;             // the text, owned by the editor
    bool partsReadOnly_ = false; // the dataset takes no changes
};

} // namespace controls
