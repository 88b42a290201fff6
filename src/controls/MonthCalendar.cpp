// The month calendar: a click on a new day changes the selection (reported) and then
// signals the click (already told); a click on the selected day changes nothing and
// is reported from the click. The press on the day grid starts each click afresh.
#include "MonthCalendar.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLocale>

namespace controls {

MonthCalendar::MonthCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
    // Month and weekday names in Chinese, the week starting on Monday, whatever the
    // system's own language.
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    if (auto *days = findChild<QAbstractItemView *>())
        days->viewport()->installEventFilter(this);
    connect(this, &QCalendarWidget::selectionChanged, this, [this] {
        reportedSincePress_ = true;
        emit dayChanged(selectedDate());
    });
    connect(this, &QCalendarWidget::clicked, this, &MonthCalendar::reportClick);
}

bool MonthCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        reportedSincePress_ = false;
    return QCalendarWidget::eventFilter(watched, event);
}

void MonthCalendar::reportClick(const QDate &day)
{
    if (!reportedSincePress_)
        emit dayChanged(day);
    reportedSincePress_ = true;
}

} // namespace controls
