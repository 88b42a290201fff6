// A date or date-and-time editor bound to a field: a line showing "yyyy/MM/dd" (with
// " hh:mm:ss" for date and time) and a drop-down arrow opening a calendar with the
// buttons "Today" and "Clear" (DateTimeLine). A date can also be typed; a text that is
// no date is refused with the built-in "Invalid Date": the field keeps its value and
// the editor the text, to be mended. An empty text, like "Clear", stands for null.
#pragma once

#include "BoundEditor.h"

#include <QDateTime>

class QCalendarWidget;
class QFrame;
class QLineEdit;

namespace controls {

class DateTimeLine;

class BoundDateEdit final : public BoundEditor {
    Q_OBJECT
public:
    enum class Kind { Date, DateTime };

    explicit BoundDateEdit(Kind kind = Kind::Date, QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    // Where "Today" reads the current moment; the windows pass the program's clock.
    void setClock(std::function<QDateTime()> now);

    QLineEdit *lineEdit() const;
    QString text() const;

    // The drop-down calendar (F4 or Alt+Down in the line also open it). It is made on
    // first use: popup() is null until then.
    void showPopup();
    void hidePopup();
    QFrame *popup() const;
    QCalendarWidget *calendar() const;

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue(QString &refusal) override;
    void setPartsReadOnly(bool readOnly) override;

private:
    Kind kind_;          // date only, or date and time of day
    DateTimeLine *edit_; // the typed or shown text and the popup
};

} // namespace controls
