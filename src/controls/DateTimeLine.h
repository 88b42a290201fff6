// A line for a date ("yyyy/MM/dd"), a date and time ("yyyy/MM/dd hh:mm:ss") or a time
// of day ("hh:mm:ss"), as the bound editors and the grid's cells use it. Any text can be
// typed; typedValue() tells whether it is one (an empty text is null). Dates have a
// drop-down arrow, opened also with F4 or Alt+Down, showing a calendar with the buttons
// "Today" and "Clear" (the built-in texts Res::DateToday and Res::DateClear); a choice
// there becomes the text and is announced by chosen(). Up and Down are left to the
// parent (a grid moves to another row). The popup is a child of the line.
#pragma once

#include <QDateTime>
#include <QLineEdit>

#include <functional>
#include <optional>

class QAction;
class QCalendarWidget;
class QFrame;
class QPushButton;
class QTimeEdit;

namespace controls {

class DateTimeLine final : public QLineEdit {
    Q_OBJECT
public:
    enum class Kind { Date, DateTime, Time };

    explicit DateTimeLine(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return kind_; }
    // Where "Today" reads the current moment.
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    // Runs before the popup opens (a bound editor hands a typed date over first).
    void setBeforePopup(std::function<void()> before) { beforePopup_ = std::move(before); }

    // Shows a value in the line's pattern: a date, date-time or time; null shows empty,
    // any other value (a stored text that is none of these) as it is.
    void showValue(const QVariant &value);
    // The text as a value of the line's kind; null for an empty text, nothing when the
    // text is no such value, which is then refused with the built-in "Invalid Date"
    // ("Invalid Time" for a time) through `refuse` when one is given.
    std::optional<QVariant> typedValue(const std::function<void(const QString &message)> &refuse = {}) const;

    // How wide the line must be to show a value of its pattern (or its text, when that is
    // longer) whole, beside its margins and drop-down arrow.
    int wholeValueWidth() const;

    // The drop-down calendar (dates only). It is made on first use: popup() is null until then.
    void showPopup();
    void hidePopup();
    QFrame *popup() const { return popup_; }
    QCalendarWidget *calendar() const { return calendar_; }
    void setDropDownEnabled(bool enabled);

signals:
    // A day, "Today" or "Clear" was chosen in the popup and is now the text.
    void chosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPopup();
    void placePopup();
    QString format(const QDateTime &moment) const;
    void choose(const QDateTime &moment); // an invalid moment clears

    Kind kind_;                           // what the text stands for
    std::function<QDateTime()> now_;      // the current moment for "Today"
    std::function<void()> beforePopup_;   // run before the popup opens
    QAction *dropDown_ = nullptr;         // the arrow at the line's end; dates only
    QFrame *popup_ = nullptr;             // the drop-down, made on first use
    QCalendarWidget *calendar_ = nullptr; // in the popup
    QTimeEdit *time_ = nullptr;           // in the popup, date and time only
    QPushButton *today_ = nullptr;        // in the popup
    QPushButton *clear_ = nullptr;        // in the popup
};

} // namespace controls
