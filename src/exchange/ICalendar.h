// Tasks and memos as iCalendar, for calendar and task programs: written as to-dos and
// journal entries into one calendar; read from the to-dos, events and journal entries
// those programs write.
//
// A task is a VTODO: SUMMARY its subject, DTSTART and DUE its first and last day (dates
// without a time), PRIORITY its importance (非常重要 1, 重要 5, 不重要 9; read back as
// 1-4, 5 and 6-9), STATUS:COMPLETED with a COMPLETED moment when it is done (the end of
// its last day, or the moment of writing while that day is still to come: the record
// keeps no moment of its own) or STATUS:NEEDS-ACTION, DESCRIPTION its notes, and its
// reminder, when on, a VALARM that fires at the reminder's moment, in UTC.
//
// A memo is a VJOURNAL: SUMMARY its title, DESCRIPTION its text, DTSTART the day it was
// written, and CATEGORIES its group path as one category, the group names joined by "/"
// as joinGroupPath() does ("\/" for a "/" inside a name, "\\" for a backslash); a comma
// inside a name is escaped like any text ("\,"), so the path stays one category.
// A journal entry may hold no alarm, so a memo's reminder, when on, is a VTODO of its
// own written right after the memo: SUMMARY the memo's title, DUE and a VALARM at the
// reminder's moment, RELATED-TO;RELTYPE=PARENT the journal's UID, and the mark
// X-ORCHIDVALE-MEMO-REMINDER:TRUE, by which the reader folds it back into its memo.
// Calendar programs show it as a to-do that reminds; without the mark it is a task.
//
// What no standard property holds goes into properties of our own:
//   X-ORCHIDVALE-DURATION       a task's expected duration, as typed ("半小时")
//   X-ORCHIDVALE-IMPORTANCE     an importance other than the three PRIORITY says
//   X-ORCHIDVALE-REMINDER-OFF   the moment of a reminder kept while switched off (UTC)
//   X-ORCHIDVALE-REMINDER-ON    TRUE: a reminder switched on with no moment set
//   X-ORCHIDVALE-MEMO-REMINDER  TRUE: this VTODO is the reminder of the memo RELATED-TO names
//
// UIDs are made from a task's subject and first day (a memo's title and day written) and
// how many alike came before it in the same writing: writing the same records again gives
// the same UIDs, so a calendar program updates its items instead of doubling them.
// Texts keep their line breaks as "\n"; a carriage return has no way into iCalendar text
// and is not kept.
//
// Reading: VTODO and VEVENT become tasks (an event's DTEND, the day after an all-day
// event, gives its last day; DURATION stands for a missing DUE or DTEND), VJOURNAL memos
// (the first category is the group path; an alarm inside the entry, which some programs
// write, its reminder). An alarm's TRIGGER, absolute or relative to the start or the end
// (to the due moment of a to-do without a start), gives the reminder; of several, the
// earliest. A recurring item is read once, at its first time. Times in UTC or with a
// TZID are turned into local time (the zone from the system's database when the TZID
// names one, else from the file's VTIMEZONE, else by a Windows zone name); times without
// either are taken as local. The file is read one component at a time: a bad line or
// component is left out with a problem saying its line, and the reading goes on.
#pragma once

#include "Records.h"

#include <QByteArray>

#include <functional>
#include <vector>

class QIODevice;

namespace exchange {

// A whole calendar: UTF-8, lines ending in CRLF and folded at 75 bytes; `now` is the
// moment of writing (DTSTAMP, and COMPLETED of a task whose last day is still to come).
QByteArray writeICalendar(const std::vector<Task> &tasks, const std::vector<Memo> &memos, const QDateTime &now);

struct CalendarRead {
    std::vector<Task> tasks;       // in the order of the file
    std::vector<Memo> memos;
    std::vector<Problem> problems; // by line, at most kMostProblems and one summing up
    bool cancelled = false;        // stopped early: what was read before is kept
};

// Reads the calendars of `device` (one or several after each other). Stops early when
// `cancelled` says so. A line of the file longer than kLongestLine (VCard.h), a folded
// line longer than kLongestUnfoldedLine once unfolded, and what a component holds beyond
// kLargestComponent bytes are passed over without being kept: a file of any size is read
// in little memory.
CalendarRead readICalendar(QIODevice &device, const std::function<bool()> &cancelled = {});

// Long notes are written folded: they come back up to this length.
constexpr qint64 kLongestUnfoldedLine = 4 << 20;
constexpr qint64 kLargestComponent = 16 << 20;

} // namespace exchange
