// A time-of-day editor bound to a field: a line showing "hh:mm:ss" (empty for null).
// Missing minutes and seconds count as zero ("9" is 09:00:00, "14:5" is 14:05:00); a
// text that is no time of day is refused with the built-in "Invalid Time": the field
// keeps its value and the editor the text, to be mended.
#pragma once

#include "BoundEditor.h"

class QLineEdit;

namespace controls {

class DateTimeLine;

class BoundTimeEdit final : public BoundEditor {
    Q_OBJECT
public:
    explicit BoundTimeEdit(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const;
    QString text() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    DateTimeLine *edit_; // the time as text, owned by the editor
};

} // namespace controls
