// A check box bound to a yes/no field: null shows unchecked; a click puts the dataset
// into editing and stores true or false at once.
#pragma once

#include "BoundEditor.h"

class QCheckBox;

namespace controls {

class BoundCheckBox final : public BoundEditor {
    Q_OBJECT
public:
    explicit BoundCheckBox(QWidget *parent = nullptr);

    // The caption beside the box, which is also its label.
    void setText(const QString &text);
    QString text() const;

    QCheckBox *checkBox() const { return box_; }
    bool isChecked() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    void clicked();

    QCheckBox *box_; // owned by the editor
};

} // namespace controls
