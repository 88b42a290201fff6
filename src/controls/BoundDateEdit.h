// A date or date-and-time editor bound to a field: a line showing "yyyy/MM/dd" (with
// " hh:mm:ss" for date and time) and a drop-down arrow opening a calendar with the
// buttons "Today" and "Clear" (the built-in texts Res::DateToday and Res::DateClear).
// A date can also be typed; a text that is no date is refused with the built-in
// "Invalid Date" through the error callback, and the field keeps its value. An empty
// text, like "Clear", stands for null.
#pragma once

#include "BoundEditor.h"

#include <QDateTime>

class QAction;
class QCalendarWidget;
class QFrame;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace controls {

class BoundDateEdit final : public BoundEditor {
    Q_OBJECT
public:
    enum class Kind { Date, DateTime };

    explicit BoundDateEdit(Kind kind = Kind::Date, QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    // Where "Today" reads the current moment; the windows pass the program's clock.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    QLineEdit *lineEdit() const { return edit_; }
    QString text() const;

    // The drop-down calendar (F4 or Alt+Down in the line also open it). It is made on
    // first use: popup() is null until then.
    void showPopup();
    void hidePopup();
    QFrame *popup() const { return popup_; }
    QCalendarWidget *calendar() const { return calendar_; }

protected:
    void showValue() override;
    std::optional<QVariant> pendingValue() override;
    void setPartsReadOnly(bool readOnly) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPopup();
    void placePopup();
    QString format(const QDateTime &moment) const;
    // A choice in the popup reaches the field at once; an invalid moment clears it.
    void choose(const QDateTime &moment);
    void dayChosen(QDate day);
    void todayChosen();
    void clearChosen();

    Kind kind_;                          // date only, or date and time of day
    std::function<QDateTime()> now_;     // the current moment for "Today"
    QLineEdit *edit_;                    // the typed or shown text
    QAction *dropDown_;                  // the arrow at the line's end; opens the popup
    QFrame *popup_ = nullptr;            // the drop-down, made on first use; a child of the editor
    QCalendarWidget *calendar_ = nullptr; // in the popup
    QTimeEdit *time_ = nullptr;          // in the popup, date and time only
    QPushButton *today_ = nullptr;       // in the popup
    QPushButton *clear_ = nullptr;       // in the popup
};

} // namespace controls
