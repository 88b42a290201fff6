// A single-line text editor bound to a field (QLineEdit); no length limit.
#pragma once

#include "BoundEditor.h"

class QLineEdit;

namespace controls {

class BoundTextEdit final : public BoundEditor {
    Q_OBJECT
public:
    explicit BoundTextEdit(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return edit_; }
    QString text() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    QLineEdit *edit_; // the text, owned by the editor
};

} // namespace controls
