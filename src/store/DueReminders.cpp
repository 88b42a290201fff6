#include "DueReminders.h"

#include "data/DateText.h"

#include <algorithm>

namespace store {

namespace {

const QString kViewLine = QStringLiteral("SELECT * FROM NOTE_VIEW");
const QString kConditionLine = QStringLiteral("WHERE NTE_NOT_DTE=:DTE");
// A gap of more than one second (a busy thread, a failed check, a paused timer): the
// seconds after the last checked one up to the current one, in one query.
const QString kGapConditionLine = QStringLiteral("WHERE NTE_NOT_DTE>:AFTER AND NTE_NOT_DTE<=:DTE");

QDateTime wholeSecond(const QDateTime &moment)
{
    QDateTime second = moment;
    second.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
    return second;
}

} // namespace

DueReminders::DueReminders(data::Connection &connection, const QDateTime &start)
    : query_(connection, data::WriteMode::Immediate, QStringLiteral("Nte_Quy")),
      lastChecked_(wholeSecond(start).addSecs(-1)) // the starting second is checked
{
}

std::vector<DueReminder> DueReminders::dueUpTo(const QDateTime &now)
{
    const QDateTime second = wholeSecond(now);
    if (second < lastChecked_) // the clock was set back: go on from the new second
        lastChecked_ = second.addSecs(-1);
    if (second == lastChecked_)
        return {};
    std::vector<DueReminder> due = dueBetween(lastChecked_, second);
    lastChecked_ = second;
    return due;
}

std::vector<DueReminder> DueReminders::dueBetween(const QDateTime &after, const QDateTime &upTo)
{
    const bool oneSecond = after.secsTo(upTo) == 1;
    query_.setParam(QStringLiteral("DTE"), upTo);
    if (!oneSecond)
        query_.setParam(QStringLiteral("AFTER"), after);
    query_.reopen({kViewLine, oneSecond ? kConditionLine : kGapConditionLine});
    const int type = query_.requireField(QStringLiteral("TYP"));
    const int title = query_.requireField(QStringLiteral("NTE_TITLE"));
    const int moment = query_.requireField(QStringLiteral("NTE_NOT_DTE"));
    const int id = query_.requireField(QStringLiteral("NTE_ID"));
    std::vector<DueReminder> due;
    for (query_.first(); !query_.eof(); query_.next()) {
        const QVariant value = query_.value(moment);
        const QDateTime when = value.typeId() == QMetaType::QDateTime ? value.toDateTime()
                                                                       : data::parseStoredDateTime(value.toString());
        due.push_back({query_.asString(type), query_.asString(title), when, query_.asInteger(id)});
    }
    // Several seconds at once: in the order of their moments, the view's order within one.
    std::stable_sort(due.begin(), due.end(),
                     [](const DueReminder &a, const DueReminder &b) { return a.moment < b.moment; });
    return due;
}

} // namespace store
