// A month calendar in Chinese that keeps whole days and reports the picked day: dayChanged() is
// emitted whenever the selected day changes, by the user or by setSelectedDate(), and
// also when the user clicks the day that is already selected, so that a day can be
// listed again after the window showed something else.
#pragma once

#include <QCalendarWidget>

namespace controls {

class MonthCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    explicit MonthCalendar(QWidget *parent = nullptr);

signals:
    void dayChanged(const QDate &day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reportClick(const QDate &day);

    bool reportedSincePress_ = false; // a selection change already told about the click
};

} // namespace controls
