// iCalendar written with libical's components and read with libical one content line at
// a time: the lines come from the device unfolded and bounded, are put together into one
// top-level component at a time, and each finished component becomes a draft whose times
// are resolved once the whole file (and every VTIMEZONE in it) has been read.
#include "ICalendar.h"

#include "ReadingRules.h"

#include <libical/ical.h>

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace exchange {
namespace {

// ------------------------------------------------------------------ libical's objects

struct ComponentFree {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

struct ZoneFree {
    void operator()(icaltimezone *zone) const { icaltimezone_free(zone, 1); }
};
using ZonePtr = std::unique_ptr<icaltimezone, ZoneFree>;

// A string one of libical's *_r functions made, as bytes.
QByteArray taken(char *text)
{
    if (!text)
        return {};
    QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

// ------------------------------------------------------------------ what both sides share

constexpr char kProductId[] = "-//Orchidvale//Orchidvale//ZH";

constexpr char kDurationProperty[] = "X-ORCHIDVALE-DURATION";
constexpr char kImportanceProperty[] = "X-ORCHIDVALE-IMPORTANCE";
constexpr char kReminderOffProperty[] = "X-ORCHIDVALE-REMINDER-OFF";
constexpr char kReminderOnProperty[] = "X-ORCHIDVALE-REMINDER-ON";
constexpr char kMemoReminderProperty[] = "X-ORCHIDVALE-MEMO-REMINDER";

struct Importance {
    const char *text;
    int priority; // as written; read back for its whole band
};
constexpr Importance kImportances[] = {{"非常重要", 1}, {"重要", 5}, {"不重要", 9}};

int priorityOf(const QString &importance)
{
    for (const Importance &known : kImportances) {
        if (importance == QString::fromUtf8(known.text))
            return known.priority;
    }
    return 0;
}

// 1-4 high, 5 medium, 6-9 low; 0 says nothing.
QString importanceOf(int priority)
{
    if (priority >= 1 && priority <= 4)
        return QString::fromUtf8(kImportances[0].text);
    if (priority == 5)
        return QString::fromUtf8(kImportances[1].text);
    if (priority >= 6 && priority <= 9)
        return QString::fromUtf8(kImportances[2].text);
    return {};
}

// ------------------------------------------------------------------ writing

constexpr qsizetype kFoldWidth = 75;

// UIDs are name-based UUIDs under a namespace of our own.
const QUuid kUidNamespace(0xaad3ac32, 0x2483, 0x4f04, 0x9f, 0x2e, 0x52, 0x69, 0xfb, 0x63, 0xef, 0xec);

// A day iCalendar can write: four digits of year.
bool writable(QDate day)
{
    return day.isValid() && day.year() >= 1 && day.year() <= 9999;
}

icaltimetype icalDay(QDate day)
{
    icaltimetype time = icaltime_null_date();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    return time;
}

std::optional<icaltimetype> icalUtcMoment(const QDateTime &moment)
{
    if (!moment.isValid())
        return std::nullopt;
    const QDateTime utc = moment.toUTC();
    if (!writable(utc.date()))
        return std::nullopt;
    icaltimetype time = icaltime_null_time();
    time.year = utc.date().year();
    time.month = utc.date().month();
    time.day = utc.date().day();
    time.hour = utc.time().hour();
    time.minute = utc.time().minute();
    time.second = utc.time().second();
    time.zone = icaltimezone_get_utc_timezone();
    return time;
}

void addOwn(icalcomponent *component, const char *name, const QByteArray &value)
{
    icalproperty *property = icalproperty_new_x(value.constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(component, property);
}

// An alarm that shows `what` at the absolute moment `at` (UTC): calendar programs fire an
// absolute alarm whatever the item's own dates are.
icalcomponent *displayAlarm(const QString &what, icaltimetype at)
{
    icalcomponent *alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    const QString shown = what.isEmpty() ? QStringLiteral("提醒") : what;
    icalcomponent_add_property(alarm, icalproperty_new_description(shown.toUtf8().constData()));
    icaltriggertype trigger{};
    trigger.time = at;
    trigger.duration = icaldurationtype_null_duration();
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    return alarm;
}

// The reminder's moment when an alarm will carry it: switched on, with a moment.
std::optional<icaltimetype> alarmMoment(bool on, const QDateTime &moment)
{
    return on ? icalUtcMoment(moment) : std::nullopt;
}

// What a reminder's switch and moment say that no alarm can: a moment kept while the
// reminder is off, or a reminder on with no moment.
void addKeptReminder(icalcomponent *component, bool on, const QDateTime &moment)
{
    const std::optional<icaltimetype> at = icalUtcMoment(moment);
    if (!on && at)
        addOwn(component, kReminderOffProperty, taken(icaltime_as_ical_string_r(*at)));
    else if (on && !at)
        addOwn(component, kReminderOnProperty, "TRUE");
}

// A completed task is said done at the end of its last day, or at the moment of writing
// while that day is still to come: the record keeps no moment of its own.
icaltimetype completionMoment(const Task &task, const QDateTime &now)
{
    const QDate last = task.end.isValid() ? task.end : task.start;
    const QDateTime endOfDay(last, QTime(23, 59, 59));
    const std::optional<icaltimetype> done = writable(last) && endOfDay < now ? icalUtcMoment(endOfDay) : std::nullopt;
    return done ? *done : *icalUtcMoment(now);
}

ComponentPtr taskTodo(const Task &task, const QByteArray &uid, const QDateTime &now)
{
    ComponentPtr todo(icalcomponent_new(ICAL_VTODO_COMPONENT));
    icalcomponent *component = todo.get();
    icalcomponent_add_property(component, icalproperty_new_uid(uid.constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(*icalUtcMoment(now)));
    if (!task.subject.isEmpty())
        icalcomponent_add_property(component, icalproperty_new_summary(task.subject.toUtf8().constData()));
    if (writable(task.start))
        icalcomponent_add_property(component, icalproperty_new_dtstart(icalDay(task.start)));
    if (writable(task.end))
        icalcomponent_add_property(component, icalproperty_new_due(icalDay(task.end)));
    if (const int priority = priorityOf(task.importance))
        icalcomponent_add_property(component, icalproperty_new_priority(priority));
    else if (!task.importance.isEmpty())
        addOwn(component, kImportanceProperty, task.importance.toUtf8());
    if (task.completed) {
        icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        icalcomponent_add_property(component, icalproperty_new_completed(completionMoment(task, now)));
    } else {
        icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    }
    if (!task.notes.isEmpty())
        icalcomponent_add_property(component, icalproperty_new_description(task.notes.toUtf8().constData()));
    if (!task.duration.isEmpty())
        addOwn(component, kDurationProperty, task.duration.toUtf8());
    if (const std::optional<icaltimetype> at = alarmMoment(task.reminderOn, task.reminder))
        icalcomponent_add_component(component, displayAlarm(task.subject, *at));
    else
        addKeptReminder(component, task.reminderOn, task.reminder);
    return todo;
}

// One content line with its CRLF, folded at kFoldWidth bytes, never inside a character.
QByteArray folded(const QByteArray &line)
{
    QByteArray out;
    out.reserve(line.size() + line.size() / (kFoldWidth - 1) * 3 + 2);
    qsizetype width = 0;
    for (qsizetype i = 0; i < line.size();) {
        const uchar lead = uchar(line[i]);
        qsizetype length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        length = std::min(length, line.size() - i);
        if (width + length > kFoldWidth) {
            out += "\r\n ";
            width = 1;
        }
        out.append(line.constData() + i, length);
        width += length;
        i += length;
    }
    out += "\r\n";
    return out;
}

// The memo's group path as the journal's one category. libical writes a comma inside a
// category bare, which would split the path into several categories: the line is made
// here, its value escaped by libical as plain text.
void insertCategory(QByteArray &journal, const QString &category)
{
    icalvalue *value = icalvalue_new_text(category.toUtf8().constData());
    const QByteArray line = folded("CATEGORIES:" + taken(icalvalue_as_ical_string_r(value)));
    icalvalue_free(value);
    journal.insert(journal.lastIndexOf("END:VJOURNAL"), line);
}

QByteArray memoJournal(const Memo &memo, const QByteArray &uid, const QDateTime &now)
{
    ComponentPtr journal(icalcomponent_new(ICAL_VJOURNAL_COMPONENT));
    icalcomponent *component = journal.get();
    icalcomponent_add_property(component, icalproperty_new_uid(uid.constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(*icalUtcMoment(now)));
    if (!memo.title.isEmpty())
        icalcomponent_add_property(component, icalproperty_new_summary(memo.title.toUtf8().constData()));
    if (!memo.text.isEmpty())
        icalcomponent_add_property(component, icalproperty_new_description(memo.text.toUtf8().constData()));
    if (writable(memo.entered))
        icalcomponent_add_property(component, icalproperty_new_dtstart(icalDay(memo.entered)));
    if (!alarmMoment(memo.reminderOn, memo.reminder))
        addKeptReminder(component, memo.reminderOn, memo.reminder);
    QByteArray text = taken(icalcomponent_as_ical_string_r(component));
    const QString category = joinGroupPath(memo.group);
    if (!category.isEmpty())
        insertCategory(text, category);
    return text;
}

// The to-do that carries a memo's reminder, a journal entry holding no alarm.
ComponentPtr memoReminderTodo(const Memo &memo, const QByteArray &journalUid, icaltimetype at, const QDateTime &now)
{
    ComponentPtr todo(icalcomponent_new(ICAL_VTODO_COMPONENT));
    icalcomponent *component = todo.get();
    icalcomponent_add_property(component, icalproperty_new_uid((journalUid + "-reminder").constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(*icalUtcMoment(now)));
    if (!memo.title.isEmpty())
        icalcomponent_add_property(component, icalproperty_new_summary(memo.title.toUtf8().constData()));
    icalcomponent_add_property(component, icalproperty_new_due(at));
    icalcomponent_add_property(component, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    icalproperty *related = icalproperty_new_relatedto(journalUid.constData());
    icalproperty_add_parameter(related, icalparameter_new_reltype(ICAL_RELTYPE_PARENT));
    icalcomponent_add_property(component, related);
    addOwn(component, kMemoReminderProperty, "TRUE");
    icalcomponent_add_component(component, displayAlarm(memo.title, at));
    return todo;
}

// Stable UIDs: from a record's name and day, and how many alike came before it.
class UidMaker {
public:
    QByteArray uidFor(char kind, const QString &name, QDate day)
    {
        QByteArray key = kind + name.toUtf8() + '\n' + day.toString(Qt::ISODate).toLatin1();
        key += '\n' + QByteArray::number(seen_[key]++);
        return QUuid::createUuidV5(kUidNamespace, key).toByteArray(QUuid::WithoutBraces);
    }

private:
    QHash<QByteArray, int> seen_;
};

// ------------------------------------------------------------------ reading: lines

enum class LineKind { Text, TooLong, Binary };

struct ContentLine {
    LineKind kind = LineKind::Text;
    QByteArray text;    // empty unless kind is Text
    qint64 line = 0;    // of the file, 1-based
    bool folded = false; // began with a blank: continues the line before (blank taken off)
};

// The content lines of a device, unfolded, each with the line of the file it begins on.
// Lines end in CRLF, LF or a lone CR. A line of the file longer than kLongestLine, a line
// longer than kLongestUnfoldedLine once unfolded, or one holding a NUL byte, is handed out
// empty with its kind: its bytes are passed over, never kept.
class ContentLines {
public:
    explicit ContentLines(QIODevice &device) : device_(device) {}

    // The next line; false at the end of the device, or when reading it failed (failed()).
    bool next(ContentLine &line);
    bool failed() const { return failed_; }

private:
    bool readPhysical(ContentLine &line);
    bool fill();

    static constexpr qint64 kChunk = 64 * 1024;

    QIODevice &device_;
    QByteArray buffer_;
    qsizetype position_ = 0;
    bool skipLineFeed_ = false; // the last line ended in CR: an LF right after belongs to it
    qint64 lines_ = 0;
    ContentLine ahead_;
    bool haveAhead_ = false;
    bool failed_ = false;
};

bool ContentLines::fill()
{
    buffer_.resize(kChunk);
    const qint64 count = device_.read(buffer_.data(), kChunk);
    failed_ = count < 0;
    buffer_.resize(std::max<qint64>(count, 0));
    position_ = 0;
    return count > 0;
}

bool ContentLines::readPhysical(ContentLine &line)
{
    line = ContentLine{};
    bool begun = false;
    int first = -1; // the line's first byte
    for (;;) {
        if (position_ == buffer_.size() && (failed_ || !fill()))
            break;
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (buffer_[position_] == '\n') {
                ++position_;
                continue;
            }
        }
        const char *begin = buffer_.constData() + position_;
        const char *end = buffer_.constData() + buffer_.size();
        const char *stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
        if (!begun) {
            begun = true;
            line.line = ++lines_;
        }
        if (first < 0 && stop != begin)
            first = uchar(*begin);
        if (line.kind == LineKind::Text) {
            if (line.text.size() + (stop - begin) > kLongestLine + 1) {
                line.kind = LineKind::TooLong;
                line.text.clear();
                line.text.squeeze();
            } else {
                line.text.append(begin, stop - begin);
            }
        }
        position_ += stop - begin;
        if (stop != end) {
            skipLineFeed_ = *stop == '\r';
            ++position_;
            break;
        }
    }
    if (!begun)
        return false;
    line.folded = first == ' ' || first == '\t';
    if (line.kind == LineKind::Text) {
        if (line.folded)
            line.text.remove(0, 1);
        if (line.line == 1 && line.text.startsWith("\xEF\xBB\xBF"))
            line.text.remove(0, 3);
        if (line.text.size() > kLongestLine)
            line.kind = LineKind::TooLong;
        else if (line.text.contains('\0'))
            line.kind = LineKind::Binary;
        if (line.kind != LineKind::Text)
            line.text.clear();
    }
    return true;
}

bool ContentLines::next(ContentLine &line)
{
    if (haveAhead_) {
        line = std::move(ahead_);
        haveAhead_ = false;
    } else if (!readPhysical(line)) {
        return false;
    }
    ContentLine following;
    while (readPhysical(following)) {
        if (!following.folded) {
            ahead_ = std::move(following);
            haveAhead_ = true;
            break;
        }
        if (line.kind != LineKind::Text)
            continue;
        if (following.kind != LineKind::Text || line.text.size() + following.text.size() > kLongestUnfoldedLine) {
            line.kind = following.kind == LineKind::Binary ? LineKind::Binary : LineKind::TooLong;
            line.text.clear();
            line.text.squeeze();
        } else {
            line.text += following.text;
        }
    }
    return true;
}

// ------------------------------------------------------------------ reading: one line

struct ParsedLine {
    std::vector<icalproperty *> properties; // owned by the caller
    QStringList errors;                     // libical's own words
};

// One content line parsed by libical on its own, in a calendar of its own: a bad line
// costs only itself, and is known by its line.
ParsedLine parseLine(const QByteArray &text)
{
    ParsedLine parsed;
    QByteArray begin("BEGIN:VCALENDAR");
    QByteArray end("END:VCALENDAR");
    QByteArray line(text);
    icalparser *parser = icalparser_new();
    icalparser_add_line(parser, begin.data());
    icalparser_add_line(parser, line.data());
    const ComponentPtr wrapper(icalparser_add_line(parser, end.data()));
    icalparser_free(parser);
    if (!wrapper) {
        parsed.errors << QStringLiteral("not a content line");
        return parsed;
    }
    std::vector<icalproperty *> all;
    for (icalproperty *property = icalcomponent_get_first_property(wrapper.get(), ICAL_ANY_PROPERTY); property;
         property = icalcomponent_get_next_property(wrapper.get(), ICAL_ANY_PROPERTY))
        all.push_back(property);
    for (icalproperty *property : all) {
        if (icalproperty_isa(property) == ICAL_XLICERROR_PROPERTY) {
            parsed.errors << QString::fromUtf8(icalproperty_get_xlicerror(property));
        } else {
            icalcomponent_remove_property(wrapper.get(), property);
            parsed.properties.push_back(property);
        }
    }
    return parsed;
}

// A CATEGORIES line's categories. libical takes a comma after any backslash for an escaped
// one and splits the list differently by where escapes stand ("a\,b,c" is one category):
// the list is split here at its bare commas, each category unescaped by libical as text.
ParsedLine parseCategories(const QByteArray &value)
{
    ParsedLine parsed;
    QList<QByteArray> pieces(1);
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == ',') {
            pieces.append(QByteArray());
        } else {
            pieces.back() += value[i];
            if (value[i] == '\\' && i + 1 < value.size())
                pieces.back() += value[++i];
        }
    }
    for (const QByteArray &piece : pieces) {
        icalvalue *text = icalvalue_new_from_string(ICAL_TEXT_VALUE, piece.constData());
        if (!text) {
            parsed.errors << QStringLiteral("unreadable category");
            continue;
        }
        parsed.properties.push_back(icalproperty_new_categories(icalvalue_get_text(text)));
        icalvalue_free(text);
    }
    return parsed;
}

// A content line's name, upper-cased, and its value: what follows the first colon outside quotes.
struct NameAndValue {
    QByteArray name;
    QByteArray value;
};

NameAndValue nameAndValueOf(const QByteArray &line)
{
    NameAndValue split;
    qsizetype i = 0;
    while (i < line.size() && line[i] != ';' && line[i] != ':')
        ++i;
    split.name = line.left(i).trimmed().toUpper();
    bool quoted = false;
    for (; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ':' && !quoted) {
            split.value = line.mid(i + 1);
            break;
        }
    }
    return split;
}

bool isUtf8(const QByteArray &bytes)
{
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

// Where each property of a component stood in the file, for problems found later.
using PropertyLines = std::unordered_map<const icalproperty *, qint64>;

// ------------------------------------------------------------------ reading: drafts

// A date, or a date and time, as the file writes it, before its zone is known.
struct WrittenTime {
    enum class Zone { Floating, Utc, Named };

    QDate date;
    QTime time; // invalid: a date alone
    Zone zone = Zone::Floating;
    QByteArray zoneId; // Named: its TZID
    qint64 line = 0;

    bool isDate() const { return !time.isValid(); }
};

// A DURATION: days and seconds apart, days following the calendar across a change of clocks.
struct Length {
    qint64 days = 0;
    qint64 seconds = 0;
};

Length lengthOf(const icaldurationtype &duration)
{
    const qint64 sign = duration.is_neg ? -1 : 1;
    return {sign * (qint64(duration.weeks) * 7 + duration.days),
            sign * (qint64(duration.hours) * 3600 + qint64(duration.minutes) * 60 + duration.seconds)};
}

QDateTime shifted(const QDateTime &moment, const Length &length)
{
    return moment.addDays(length.days).addSecs(length.seconds);
}

struct AlarmDraft {
    std::optional<WrittenTime> at; // an absolute trigger
    Length offset;                 // else: from the start, or the end
    bool fromEnd = false;
    qint64 line = 0;
};

struct ReminderDraft {
    std::vector<AlarmDraft> alarms;
    std::optional<WrittenTime> kept; // a moment without an alarm
    bool onUntimed = false;          // switched on with no moment
};

struct TaskDraft {
    Task task; // its texts, importance and completion
    std::optional<WrittenTime> start;
    std::optional<WrittenTime> end; // DUE, or an event's DTEND
    std::optional<Length> length;   // DURATION
    bool event = false;             // its end is the moment after it
    ReminderDraft reminder;
    bool memoReminder = false;
    QByteArray memoUid;
    qint64 line = 0;
};

struct MemoDraft {
    Memo memo; // its texts and group
    QByteArray uid;
    std::optional<WrittenTime> entered;
    ReminderDraft reminder;
};

std::optional<WrittenTime> writtenTime(const icaltimetype &time, const QByteArray &zoneId, qint64 line)
{
    WrittenTime written;
    written.line = line;
    written.date = QDate(time.year, time.month, time.day);
    if (!written.date.isValid() || time.year < 1)
        return std::nullopt;
    if (time.is_date)
        return written;
    // a leap second is taken as the second before it
    written.time = QTime(time.hour, time.minute, std::min(time.second, 59));
    if (!written.time.isValid() || time.second < 0)
        return std::nullopt;
    if (icaltime_is_utc(time)) {
        written.zone = WrittenTime::Zone::Utc;
    } else if (!zoneId.isEmpty()) {
        written.zone = WrittenTime::Zone::Named;
        written.zoneId = zoneId;
    }
    return written;
}

bool isTrue(const QString &text)
{
    return text.trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// A finished component's properties, read with their lines for the problems.
class ComponentReader {
public:
    ComponentReader(icalcomponent *component, const PropertyLines &lines, qint64 line, std::vector<Problem> &problems)
        : component_(component), lines_(lines), line_(line), problems_(problems)
    {
    }

    qint64 line() const { return line_; }

    icalproperty *first(icalproperty_kind kind) const { return icalcomponent_get_first_property(component_, kind); }
    // A property of our own (X-), by name.
    icalproperty *own(const char *name) const;
    // The text of the first `kind`; empty when there is none.
    QString text(icalproperty_kind kind) const;
    QString ownText(const char *name) const;
    // The texts of every `kind`, in order.
    QStringList texts(icalproperty_kind kind) const;
    // The first `kind` as a date or a time; a bad one is said and left out.
    std::optional<WrittenTime> time(icalproperty_kind kind) const;
    std::optional<WrittenTime> ownTime(const char *name) const;
    // The alarms inside, and what our own properties keep of the reminder.
    ReminderDraft reminder() const;

    qint64 lineOf(const icalproperty *property) const;
    void problem(const icalproperty *property, const QString &what) const;

private:
    static QString textOf(icalproperty *property);
    std::optional<WrittenTime> timeOf(icalproperty *property) const;
    // An alarm's trigger; none when its moment is bad.
    std::optional<AlarmDraft> alarmOf(icalproperty *trigger) const;

    icalcomponent *component_;
    const PropertyLines &lines_;
    qint64 line_;
    std::vector<Problem> &problems_;
};

qint64 ComponentReader::lineOf(const icalproperty *property) const
{
    const auto found = lines_.find(property);
    return found == lines_.end() ? line_ : found->second;
}

void ComponentReader::problem(const icalproperty *property, const QString &what) const
{
    addProblem(problems_, lineOf(property), what);
}

icalproperty *ComponentReader::own(const char *name) const
{
    for (icalproperty *property = icalcomponent_get_first_property(component_, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(component_, ICAL_X_PROPERTY)) {
        const char *found = icalproperty_get_x_name(property);
        if (found && qstricmp(found, name) == 0)
            return property;
    }
    return nullptr;
}

QString ComponentReader::textOf(icalproperty *property)
{
    const icalvalue *value = property ? icalproperty_get_value(property) : nullptr;
    if (!value)
        return {};
    switch (icalvalue_isa(value)) {
    case ICAL_TEXT_VALUE:
        return QString::fromUtf8(icalvalue_get_text(value));
    case ICAL_X_VALUE:
        return QString::fromUtf8(icalvalue_get_x(value));
    default:
        return QString::fromUtf8(icalproperty_get_value_as_string(property));
    }
}

QString ComponentReader::text(icalproperty_kind kind) const
{
    return textOf(first(kind));
}

QString ComponentReader::ownText(const char *name) const
{
    return textOf(own(name));
}

QStringList ComponentReader::texts(icalproperty_kind kind) const
{
    QStringList all;
    for (icalproperty *property = icalcomponent_get_first_property(component_, kind); property;
         property = icalcomponent_get_next_property(component_, kind))
        all << textOf(property);
    return all;
}

std::optional<WrittenTime> ComponentReader::timeOf(icalproperty *property) const
{
    const icalvalue *value = icalproperty_get_value(property);
    icaltimetype time = icaltime_null_time();
    switch (value ? icalvalue_isa(value) : ICAL_NO_VALUE) {
    case ICAL_DATE_VALUE:
        time = icalvalue_get_date(value);
        break;
    case ICAL_DATETIME_VALUE:
        time = icalvalue_get_datetime(value);
        break;
    default:
        problem(property, QStringLiteral("这里应是日期或时间，已略过。"));
        return std::nullopt;
    }
    const icalparameter *zone = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const QByteArray zoneId = zone ? QByteArray(icalparameter_get_tzid(zone)) : QByteArray();
    std::optional<WrittenTime> written = writtenTime(time, zoneId, lineOf(property));
    if (!written)
        problem(property, QStringLiteral("日期或时间无效，已略过。"));
    return written;
}

std::optional<WrittenTime> ComponentReader::time(icalproperty_kind kind) const
{
    icalproperty *property = first(kind);
    return property ? timeOf(property) : std::nullopt;
}

std::optional<WrittenTime> ComponentReader::ownTime(const char *name) const
{
    icalproperty *property = own(name);
    if (!property)
        return std::nullopt;
    const QByteArray text = textOf(property).trimmed().toUtf8();
    std::optional<WrittenTime> written = writtenTime(icaltime_from_string(text.constData()), {}, lineOf(property));
    if (!written || written->isDate()) {
        problem(property, QStringLiteral("日期或时间无效，已略过。"));
        return std::nullopt;
    }
    return written;
}

std::optional<AlarmDraft> ComponentReader::alarmOf(icalproperty *trigger) const
{
    AlarmDraft alarm;
    alarm.line = lineOf(trigger);
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    if (!icaltime_is_null_time(value.time)) {
        const icalparameter *zone = icalproperty_get_first_parameter(trigger, ICAL_TZID_PARAMETER);
        alarm.at = writtenTime(value.time, zone ? QByteArray(icalparameter_get_tzid(zone)) : QByteArray(), alarm.line);
        if (!alarm.at) {
            problem(trigger, QStringLiteral("提醒的时间无效，已略过。"));
            return std::nullopt;
        }
        return alarm;
    }
    alarm.offset = lengthOf(value.duration);
    const icalparameter *related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    alarm.fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
    return alarm;
}

ReminderDraft ComponentReader::reminder() const
{
    ReminderDraft draft;
    for (icalcomponent *alarm = icalcomponent_get_first_component(component_, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(component_, ICAL_VALARM_COMPONENT)) {
        icalproperty *trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger) {
            addProblem(problems_, line_, QStringLiteral("提醒没有时间（TRIGGER），已略过。"));
            continue;
        }
        if (std::optional<AlarmDraft> read = alarmOf(trigger))
            draft.alarms.push_back(std::move(*read));
    }
    draft.kept = ownTime(kReminderOffProperty);
    draft.onUntimed = isTrue(ownText(kReminderOnProperty));
    return draft;
}

// ------------------------------------------------------------------ reading: time zones

// The zones a file defines (VTIMEZONE), by TZID. A definition whose rules would keep
// libical expanding them for long is refused.
class ZoneTable {
public:
    void add(ComponentPtr vtimezone, const ComponentReader &reader, std::vector<Problem> &problems);
    icaltimezone *find(const QByteArray &id) const;

private:
    static bool expandsQuickly(icalcomponent *vtimezone);

    static constexpr std::size_t kMostZones = 32;
    static constexpr int kMostObservances = 1000;
    static constexpr int kMostRuledObservances = 8;
    static constexpr int kMostDates = 1000;
    static constexpr int kEarliestRuledYear = 1600;

    std::map<QByteArray, ZonePtr> zones_;
};

int listLength(const short *list, int size)
{
    int length = 0;
    while (length < size && list[length] != ICAL_RECURRENCE_ARRAY_MAX)
        ++length;
    return length;
}

// Zones change their clocks a few times a year by yearly rules on one month; libical
// expands a rule from its first year, so a rule firing every minute, or many rules from
// antiquity, would keep it busy for hours.
bool ZoneTable::expandsQuickly(icalcomponent *vtimezone)
{
    int observances = 0;
    int ruled = 0;
    int dates = 0;
    for (icalcomponent *observance = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); observance;
         observance = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        ++observances;
        dates += icalcomponent_count_properties(observance, ICAL_RDATE_PROPERTY);
        const icalproperty *start = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
        for (icalproperty *rule = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); rule;
             rule = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
            ++ruled;
            const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
            const bool yearlyOnOneMonth = recurrence.freq == ICAL_YEARLY_RECURRENCE && !recurrence.rscale
                                          && listLength(recurrence.by_month, ICAL_BY_MONTH_SIZE) == 1
                                          && listLength(recurrence.by_day, ICAL_BY_DAY_SIZE) <= 1
                                          && listLength(recurrence.by_month_day, ICAL_BY_MONTHDAY_SIZE) <= 7
                                          && listLength(recurrence.by_second, ICAL_BY_SECOND_SIZE) == 0
                                          && listLength(recurrence.by_minute, ICAL_BY_MINUTE_SIZE) == 0
                                          && listLength(recurrence.by_hour, ICAL_BY_HOUR_SIZE) == 0
                                          && listLength(recurrence.by_year_day, ICAL_BY_YEARDAY_SIZE) == 0
                                          && listLength(recurrence.by_week_no, ICAL_BY_WEEKNO_SIZE) == 0
                                          && listLength(recurrence.by_set_pos, ICAL_BY_SETPOS_SIZE) == 0;
            if (!yearlyOnOneMonth || !start || icalproperty_get_dtstart(start).year < kEarliestRuledYear)
                return false;
        }
    }
    return observances <= kMostObservances && ruled <= kMostRuledObservances && dates <= kMostDates;
}

void ZoneTable::add(ComponentPtr vtimezone, const ComponentReader &reader, std::vector<Problem> &problems)
{
    const QByteArray id = reader.text(ICAL_TZID_PROPERTY).toUtf8();
    if (id.isEmpty()) {
        addProblem(problems, reader.line(), QStringLiteral("时区没有名称（TZID），已略过。"));
        return;
    }
    if (zones_.count(id))
        return;
    if (zones_.size() == kMostZones) {
        addProblem(problems, reader.line(), QStringLiteral("时区太多，这个时区（%1）已略过。").arg(QString::fromUtf8(id)));
        return;
    }
    if (!expandsQuickly(vtimezone.get())) {
        addProblem(problems, reader.line(), QStringLiteral("时区“%1”的规则不合常理，已略过。").arg(QString::fromUtf8(id)));
        return;
    }
    ZonePtr zone(icaltimezone_new());
    icalcomponent *component = vtimezone.release();
    if (!icaltimezone_set_component(zone.get(), component)) {
        // refused: the component was not taken
        icalcomponent_free(component);
        addProblem(problems, reader.line(), QStringLiteral("无法读取时区“%1”，已略过。").arg(QString::fromUtf8(id)));
        return;
    }
    zones_.emplace(id, std::move(zone));
}

icaltimezone *ZoneTable::find(const QByteArray &id) const
{
    const auto found = zones_.find(id);
    return found == zones_.end() ? nullptr : found->second.get();
}

// Turns written times into local ones, once every zone of the file is known.
class TimeResolver {
public:
    TimeResolver(const ZoneTable &zones, std::vector<Problem> &problems) : zones_(zones), problems_(problems) {}

    // Local time, to the second; a date alone is its local midnight.
    QDateTime local(const WrittenTime &written);

private:
    std::optional<QDateTime> inNamedZone(const WrittenTime &written);
    QTimeZone systemZone(const QByteArray &id);

    const ZoneTable &zones_;
    std::vector<Problem> &problems_;
    QHash<QByteArray, QTimeZone> systemZones_;
    QSet<QByteArray> unknown_;
};

QTimeZone TimeResolver::systemZone(const QByteArray &id)
{
    const auto found = systemZones_.constFind(id);
    if (found != systemZones_.constEnd())
        return *found;
    const QTimeZone zone = QTimeZone::isTimeZoneIdAvailable(id) ? QTimeZone(id) : QTimeZone();
    systemZones_.insert(id, zone);
    return zone;
}

// A zone named by its IANA id is taken from the system's database, which knows its rules
// for every year (libical expands a file's rules only up to 2037); other names from the
// file's VTIMEZONE; a Windows zone name without one from the system's database again.
std::optional<QDateTime> TimeResolver::inNamedZone(const WrittenTime &written)
{
    if (const QTimeZone zone = systemZone(written.zoneId); zone.isValid())
        return QDateTime(written.date, written.time, zone);
    if (icaltimezone *zone = zones_.find(written.zoneId)) {
        icaltimetype time = icaltime_null_time();
        time.year = written.date.year();
        time.month = written.date.month();
        time.day = written.date.day();
        time.hour = written.time.hour();
        time.minute = written.time.minute();
        time.second = written.time.second();
        icaltimezone_convert_time(&time, zone, icaltimezone_get_utc_timezone());
        const QDateTime utc(QDate(time.year, time.month, time.day), QTime(time.hour, time.minute, time.second), Qt::UTC);
        if (utc.isValid())
            return utc;
    }
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(written.zoneId);
    if (const QTimeZone zone = iana.isEmpty() ? QTimeZone() : systemZone(iana); zone.isValid())
        return QDateTime(written.date, written.time, zone);
    if (!unknown_.contains(written.zoneId)) {
        unknown_.insert(written.zoneId);
        addProblem(problems_, written.line,
                   QStringLiteral("不认识的时区“%1”，其中的时间按本地时间读入。").arg(QString::fromUtf8(written.zoneId.left(80))));
    }
    return std::nullopt;
}

QDateTime TimeResolver::local(const WrittenTime &written)
{
    if (written.isDate())
        return QDateTime(written.date, QTime(0, 0));
    switch (written.zone) {
    case WrittenTime::Zone::Utc:
        return QDateTime(written.date, written.time, Qt::UTC).toLocalTime();
    case WrittenTime::Zone::Named:
        if (const std::optional<QDateTime> zoned = inNamedZone(written))
            return zoned->toLocalTime();
        break;
    case WrittenTime::Zone::Floating:
        break;
    }
    return QDateTime(written.date, written.time);
}

// ------------------------------------------------------------------ reading: records

struct Reminder {
    bool on = false;
    QDateTime moment;
};

// The earliest of the alarms; without any, what our own properties kept.
Reminder resolveReminder(const ReminderDraft &draft, const std::optional<QDateTime> &start,
                         const std::optional<QDateTime> &end, TimeResolver &times, std::vector<Problem> &problems)
{
    Reminder reminder;
    for (const AlarmDraft &alarm : draft.alarms) {
        QDateTime at;
        // An alarm before the start of a to-do that has only a due moment (task programs
        // write these) is taken from the due moment, and one from the end of an item that
        // has no end from its start.
        const std::optional<QDateTime> &base = alarm.fromEnd ? (end ? end : start) : (start ? start : end);
        if (alarm.at) {
            at = times.local(*alarm.at);
        } else if (base) {
            at = shifted(*base, alarm.offset);
        } else {
            addProblem(problems, alarm.line, QStringLiteral("提醒相对的开始或结束时间没有写出，这个提醒已略过。"));
            continue;
        }
        if (!at.isValid()) {
            addProblem(problems, alarm.line, QStringLiteral("提醒的时间超出范围，已略过。"));
            continue;
        }
        if (!reminder.on || at < reminder.moment)
            reminder = {true, at};
    }
    if (reminder.on)
        return reminder;
    reminder.on = draft.onUntimed;
    if (draft.kept)
        reminder.moment = times.local(*draft.kept);
    return reminder;
}

// A task's last day from the moment it ends. An event's end is the moment after it: an
// all-day event ends on the day after its last, an event ending at midnight the day before.
QDate lastDay(const QDateTime &end, bool endIsDate, const std::optional<QDateTime> &start, bool event)
{
    if (event && start && end > *start && (endIsDate || end.time() == QTime(0, 0)))
        return end.date().addDays(-1);
    return end.date();
}

Task resolveTask(TaskDraft &draft, TimeResolver &times, std::vector<Problem> &problems)
{
    Task task = std::move(draft.task);
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    if (draft.start)
        start = times.local(*draft.start);
    if (draft.end)
        end = times.local(*draft.end);
    else if (draft.length && start)
        end = shifted(*start, *draft.length);
    if (end && !end->isValid())
        end.reset();
    if (start)
        task.start = start->date();
    const bool endIsDate = draft.end ? draft.end->isDate() : draft.start && draft.start->isDate();
    if (end)
        task.end = lastDay(*end, endIsDate, start, draft.event);
    else if (draft.event && start)
        task.end = task.start;
    const Reminder reminder = resolveReminder(draft.reminder, start, end, times, problems);
    task.reminderOn = reminder.on;
    task.reminder = reminder.moment;
    return task;
}

Memo resolveMemo(MemoDraft &draft, TimeResolver &times, std::vector<Problem> &problems)
{
    Memo memo = std::move(draft.memo);
    std::optional<QDateTime> entered;
    if (draft.entered) {
        entered = times.local(*draft.entered);
        memo.entered = entered->date();
    }
    const Reminder reminder = resolveReminder(draft.reminder, entered, std::nullopt, times, problems);
    memo.reminderOn = reminder.on;
    memo.reminder = reminder.moment;
    return memo;
}

// Turns finished components into drafts as they come, and the drafts into records at
// the end: times wait for every VTIMEZONE, a memo's reminder for its memo.
class RecordCollector {
public:
    explicit RecordCollector(std::vector<Problem> &problems) : problems_(problems) {}

    void take(ComponentPtr component, const PropertyLines &lines, qint64 line);
    CalendarRead finish();

private:
    TaskDraft taskDraft(const ComponentReader &reader, bool event) const;
    MemoDraft memoDraft(const ComponentReader &reader) const;

    std::vector<Problem> &problems_;
    std::vector<TaskDraft> tasks_;
    std::vector<MemoDraft> memos_;
    ZoneTable zones_;
};

void RecordCollector::take(ComponentPtr component, const PropertyLines &lines, qint64 line)
{
    const ComponentReader reader(component.get(), lines, line, problems_);
    switch (icalcomponent_isa(component.get())) {
    case ICAL_VTODO_COMPONENT:
        tasks_.push_back(taskDraft(reader, false));
        break;
    case ICAL_VEVENT_COMPONENT:
        tasks_.push_back(taskDraft(reader, true));
        break;
    case ICAL_VJOURNAL_COMPONENT:
        memos_.push_back(memoDraft(reader));
        break;
    case ICAL_VTIMEZONE_COMPONENT:
        zones_.add(std::move(component), reader, problems_);
        break;
    default:
        break;
    }
}

TaskDraft RecordCollector::taskDraft(const ComponentReader &reader, bool event) const
{
    TaskDraft draft;
    draft.line = reader.line();
    draft.event = event;
    draft.task.subject = reader.text(ICAL_SUMMARY_PROPERTY);
    draft.task.notes = reader.texts(ICAL_DESCRIPTION_PROPERTY).join(u'\n');
    draft.start = reader.time(ICAL_DTSTART_PROPERTY);
    draft.end = reader.time(event ? ICAL_DTEND_PROPERTY : ICAL_DUE_PROPERTY);
    if (icalproperty *duration = reader.first(ICAL_DURATION_PROPERTY))
        draft.length = lengthOf(icalproperty_get_duration(duration));
    if (icalproperty *priority = reader.first(ICAL_PRIORITY_PROPERTY))
        draft.task.importance = importanceOf(icalproperty_get_priority(priority));
    if (reader.own(kImportanceProperty))
        draft.task.importance = reader.ownText(kImportanceProperty);
    if (!event) {
        const icalproperty *status = reader.first(ICAL_STATUS_PROPERTY);
        const icalproperty *percent = reader.first(ICAL_PERCENTCOMPLETE_PROPERTY);
        draft.task.completed = status ? icalproperty_get_status(status) == ICAL_STATUS_COMPLETED
                                      : reader.first(ICAL_COMPLETED_PROPERTY) || (percent && icalproperty_get_percentcomplete(percent) >= 100);
    }
    draft.task.duration = reader.ownText(kDurationProperty);
    draft.reminder = reader.reminder();
    if (icalproperty *rule = reader.first(ICAL_RRULE_PROPERTY))
        reader.problem(rule, QStringLiteral("重复的日程只读入了第一次。"));
    if (isTrue(reader.ownText(kMemoReminderProperty))) {
        draft.memoReminder = true;
        draft.memoUid = reader.text(ICAL_RELATEDTO_PROPERTY).toUtf8();
        if (draft.reminder.alarms.empty() && !draft.reminder.kept)
            draft.reminder.kept = draft.end;
    }
    return draft;
}

MemoDraft RecordCollector::memoDraft(const ComponentReader &reader) const
{
    MemoDraft draft;
    draft.memo.title = reader.text(ICAL_SUMMARY_PROPERTY);
    // a journal entry may hold several descriptions
    draft.memo.text = reader.texts(ICAL_DESCRIPTION_PROPERTY).join(u'\n');
    draft.memo.group = splitGroupPath(reader.text(ICAL_CATEGORIES_PROPERTY));
    draft.uid = reader.text(ICAL_UID_PROPERTY).toUtf8();
    draft.entered = reader.time(ICAL_DTSTART_PROPERTY);
    draft.reminder = reader.reminder();
    return draft;
}

CalendarRead RecordCollector::finish()
{
    CalendarRead read;
    TimeResolver times(zones_, problems_);
    QHash<QByteArray, std::size_t> memoByUid;
    for (MemoDraft &draft : memos_) {
        if (!draft.uid.isEmpty() && !memoByUid.contains(draft.uid))
            memoByUid.insert(draft.uid, read.memos.size());
        read.memos.push_back(resolveMemo(draft, times, problems_));
    }
    QSet<std::size_t> reminded;
    for (TaskDraft &draft : tasks_) {
        Task task = resolveTask(draft, times, problems_);
        if (draft.memoReminder) {
            const auto memo = memoByUid.constFind(draft.memoUid);
            if (memo != memoByUid.constEnd() && !reminded.contains(*memo)) {
                read.memos[*memo].reminderOn = task.reminderOn;
                read.memos[*memo].reminder = task.reminder;
                reminded.insert(*memo);
                continue;
            }
            addProblem(problems_, draft.line, QStringLiteral("这个备忘提醒找不到它的备忘，已作为任务读入。"));
        }
        read.tasks.push_back(std::move(task));
    }
    return read;
}

// ------------------------------------------------------------------ reading: the assembler

QString describe(const QByteArray &name)
{
    if (name == "VTODO")
        return QStringLiteral("任务（VTODO）");
    if (name == "VEVENT")
        return QStringLiteral("日程（VEVENT）");
    if (name == "VJOURNAL")
        return QStringLiteral("日志（VJOURNAL）");
    if (name == "VTIMEZONE")
        return QStringLiteral("时区（VTIMEZONE）");
    if (name == "VALARM")
        return QStringLiteral("提醒（VALARM）");
    return QStringLiteral("“%1”").arg(QString::fromUtf8(name.left(40)));
}

// Components that stand only at the top of a calendar: beginning one inside another
// means the other had no END.
bool isTopLevel(const QByteArray &name)
{
    return name == "VCALENDAR" || name == "VTODO" || name == "VEVENT" || name == "VJOURNAL" || name == "VTIMEZONE"
           || name == "VFREEBUSY" || name == "VAVAILABILITY";
}

bool isRead(const QByteArray &name)
{
    return name == "VTODO" || name == "VEVENT" || name == "VJOURNAL" || name == "VTIMEZONE";
}

// The components read inside others. A journal entry may hold no alarm, but some programs
// give it one; it is read as the memo's reminder.
bool isChildRead(const QByteArray &parent, const QByteArray &child)
{
    if (child == "VALARM")
        return parent == "VTODO" || parent == "VEVENT" || parent == "VJOURNAL";
    return parent == "VTIMEZONE" && (child == "STANDARD" || child == "DAYLIGHT");
}

// Puts the file's content lines together into one top-level component at a time, each
// line parsed on its own, and hands each finished component to the collector. A
// component with no END is closed where the next one begins; what lies outside the
// components read is passed over, said once.
class ComponentAssembler {
public:
    ComponentAssembler(RecordCollector &collector, std::vector<Problem> &problems)
        : collector_(collector), problems_(problems)
    {
    }

    void take(const ContentLine &line);
    // At the end of the file.
    void finish();

private:
    void begin(const QByteArray &name, qint64 line);
    void end(const QByteArray &name, qint64 line);
    void beginChild(const QByteArray &name, qint64 line);
    void addProperty(const ContentLine &line, const NameAndValue &fields);
    void calendarProperty(const ContentLine &line, const NameAndValue &fields);
    void reportParse(const ParsedLine &parsed, qint64 line);
    // Counts `bytes` more into the component read; false, said once, when it would hold
    // more than kLargestComponent.
    bool fits(qint64 bytes);

    // What a property or a component costs libical beyond its text: counted, so that
    // millions of tiny lines weigh what they take.
    static constexpr qint64 kItemCost = 512;
    // Closes what is open for lack of its END, and hands the component on.
    void closeOpen();
    void deliver();
    bool isOpen(const QByteArray &name) const;

    struct Open {
        icalcomponent *component; // owned by top_
        QByteArray name;
        qint64 line;
    };
    // A component passed over, with its nesting of the same name.
    struct Skipped {
        QByteArray name;
        qint64 depth;
    };

    RecordCollector &collector_;
    std::vector<Problem> &problems_;
    ComponentPtr top_;
    qint64 topLine_ = 0;
    std::vector<Open> open_; // top_ and its open children, outermost first
    PropertyLines lines_;
    qint64 size_ = 0;
    bool overflowed_ = false;
    std::optional<Skipped> skipping_;
    bool inCalendar_ = false;
    bool sawCalendar_ = false;
    qint64 calendarLine_ = 0;
    bool deliveredAny_ = false;
};

bool ComponentAssembler::isOpen(const QByteArray &name) const
{
    return std::any_of(open_.begin(), open_.end(), [&](const Open &open) { return open.name == name; });
}

void ComponentAssembler::take(const ContentLine &line)
{
    if (line.kind == LineKind::TooLong) {
        addProblem(problems_, line.line, QStringLiteral("这一行太长，已略过。"));
        return;
    }
    if (line.kind == LineKind::Binary) {
        addProblem(problems_, line.line, QStringLiteral("这一行不是文本，已略过。"));
        return;
    }
    if (line.text.trimmed().isEmpty())
        return;
    const NameAndValue fields = nameAndValueOf(line.text);
    if (fields.name == "BEGIN")
        begin(fields.value.trimmed().toUpper(), line.line);
    else if (fields.name == "END")
        end(fields.value.trimmed().toUpper(), line.line);
    else if (skipping_)
        return;
    else if (!open_.empty())
        addProperty(line, fields);
    else
        calendarProperty(line, fields);
}

void ComponentAssembler::begin(const QByteArray &name, qint64 line)
{
    if (skipping_) {
        if (name == skipping_->name) {
            ++skipping_->depth;
            return;
        }
        if (!isTopLevel(name))
            return;
        skipping_.reset();
    }
    if (!open_.empty()) {
        if (!isTopLevel(name)) {
            beginChild(name, line);
            return;
        }
        closeOpen();
    }
    if (name == "VCALENDAR") {
        inCalendar_ = true;
        sawCalendar_ = true;
        calendarLine_ = line;
        return;
    }
    if (!isRead(name)) {
        addProblem(problems_, line, QStringLiteral("%1 不是任务或备忘，已略过。").arg(describe(name)));
        skipping_ = Skipped{name, 1};
        return;
    }
    top_.reset(icalcomponent_new(icalcomponent_string_to_kind(name.constData())));
    topLine_ = line;
    open_.push_back({top_.get(), name, line});
}

void ComponentAssembler::beginChild(const QByteArray &name, qint64 line)
{
    if (!isChildRead(open_.back().name, name) || !fits(kItemCost)) {
        skipping_ = Skipped{name, 1};
        return;
    }
    icalcomponent *child = icalcomponent_new(icalcomponent_string_to_kind(name.constData()));
    icalcomponent_add_component(open_.back().component, child);
    open_.push_back({child, name, line});
}

void ComponentAssembler::end(const QByteArray &name, qint64 line)
{
    if (skipping_) {
        if (name == skipping_->name) {
            if (--skipping_->depth == 0)
                skipping_.reset();
            return;
        }
        if (name != "VCALENDAR" && !isOpen(name))
            return;
        skipping_.reset();
    }
    if (name == "VCALENDAR") {
        closeOpen();
        if (!inCalendar_)
            addProblem(problems_, line, QStringLiteral("多余的结束行（END:VCALENDAR），已略过。"));
        inCalendar_ = false;
        return;
    }
    if (!isOpen(name)) {
        addProblem(problems_, line, QStringLiteral("多余的结束行（END:%1），已略过。").arg(QString::fromUtf8(name.left(40))));
        return;
    }
    while (open_.back().name != name) {
        addProblem(problems_, open_.back().line, QStringLiteral("%1没有结束行，已读入它前面的内容。").arg(describe(open_.back().name)));
        open_.pop_back();
    }
    open_.pop_back();
    if (open_.empty())
        deliver();
}

bool ComponentAssembler::fits(qint64 bytes)
{
    if (overflowed_)
        return false;
    size_ += bytes;
    if (size_ <= kLargestComponent)
        return true;
    overflowed_ = true;
    addProblem(problems_, open_.front().line,
               QStringLiteral("%1的内容超过 %2 MB，其余部分已略过。").arg(describe(open_.front().name)).arg(kLargestComponent >> 20));
    return false;
}

void ComponentAssembler::addProperty(const ContentLine &line, const NameAndValue &fields)
{
    if (!fits(line.text.size() + kItemCost))
        return;
    if (!isUtf8(line.text))
        addProblem(problems_, line.line, QStringLiteral("这一行不是 UTF-8 文本，无法识别的字已换成“\uFFFD”。"));
    const ParsedLine parsed = fields.name == "CATEGORIES" ? parseCategories(fields.value) : parseLine(line.text);
    for (icalproperty *property : parsed.properties) {
        icalcomponent_add_property(open_.back().component, property);
        lines_[property] = line.line;
    }
    reportParse(parsed, line.line);
}

void ComponentAssembler::calendarProperty(const ContentLine &line, const NameAndValue &fields)
{
    if (!inCalendar_) {
        addProblem(problems_, line.line, QStringLiteral("日历以外的内容，已略过。"));
        return;
    }
    const ParsedLine parsed = parseLine(line.text);
    for (icalproperty *property : parsed.properties)
        icalproperty_free(property);
    reportParse(parsed, line.line);
    if (fields.name == "VERSION" && parsed.errors.isEmpty() && fields.value.trimmed() != "2.0")
        addProblem(problems_, line.line,
                   QStringLiteral("这是旧版的日历格式（VERSION:%1），按 2.0 版读取，可能读不全。")
                       .arg(QString::fromUtf8(fields.value.trimmed().left(20))));
}

void ComponentAssembler::reportParse(const ParsedLine &parsed, qint64 line)
{
    if (parsed.errors.isEmpty())
        return;
    const QString errors = parsed.errors.join(QStringLiteral("; ")).left(200);
    if (parsed.properties.empty())
        addProblem(problems_, line, QStringLiteral("无法读取这一行，已略过（%1）。").arg(errors));
    else
        addProblem(problems_, line, QStringLiteral("这一行有无法读取的部分（%1），其余已读入。").arg(errors));
}

void ComponentAssembler::closeOpen()
{
    if (open_.empty())
        return;
    while (!open_.empty()) {
        addProblem(problems_, open_.back().line, QStringLiteral("%1没有结束行，已读入它前面的内容。").arg(describe(open_.back().name)));
        open_.pop_back();
    }
    deliver();
}

void ComponentAssembler::deliver()
{
    collector_.take(std::move(top_), lines_, topLine_);
    lines_.clear();
    size_ = 0;
    overflowed_ = false;
    deliveredAny_ = true;
}

void ComponentAssembler::finish()
{
    skipping_.reset();
    closeOpen();
    if (inCalendar_)
        addProblem(problems_, calendarLine_, QStringLiteral("日历没有结束行（END:VCALENDAR），已读入它前面的内容。"));
    if (!sawCalendar_ && !deliveredAny_)
        addProblem(problems_, 0, QStringLiteral("文件里没有日历内容（BEGIN:VCALENDAR）。"));
}

} // namespace

QByteArray writeICalendar(const std::vector<Task> &tasks, const std::vector<Memo> &memos, const QDateTime &writing)
{
    QDateTime now = writing.toUTC();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    QByteArray out = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:") + kProductId + "\r\nCALSCALE:GREGORIAN\r\n";
    UidMaker uids;
    for (const Task &task : tasks) {
        const ComponentPtr todo = taskTodo(task, uids.uidFor('T', task.subject, task.start), now);
        out += taken(icalcomponent_as_ical_string_r(todo.get()));
    }
    for (const Memo &memo : memos) {
        const QByteArray uid = uids.uidFor('M', memo.title, memo.entered);
        out += memoJournal(memo, uid, now);
        if (const std::optional<icaltimetype> at = alarmMoment(memo.reminderOn, memo.reminder))
            out += taken(icalcomponent_as_ical_string_r(memoReminderTodo(memo, uid, *at, now).get()));
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

CalendarRead readICalendar(QIODevice &device, const std::function<bool()> &cancelled)
{
    std::vector<Problem> problems;
    RecordCollector collector(problems);
    ComponentAssembler assembler(collector, problems);
    ContentLines lines(device);
    ContentLine line;
    bool stopped = false;
    while (lines.next(line)) {
        if (cancelled && cancelled()) {
            stopped = true;
            break;
        }
        assembler.take(line);
    }
    if (lines.failed())
        addProblem(problems, 0, QStringLiteral("读取文件出错：%1").arg(device.errorString()));
    if (!stopped)
        assembler.finish();
    CalendarRead read = collector.finish();
    read.cancelled = stopped;
    // the problems found once the file was read (zones, reminders) go among the others
    const auto listed = problems.begin() + qsizetype(std::min(problems.size(), kMostProblems));
    std::stable_sort(problems.begin(), listed, [](const Problem &a, const Problem &b) { return a.line < b.line; });
    read.problems = std::move(problems);
    return read;
}

} // namespace exchange
