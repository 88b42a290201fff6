// Tasks and memos through iCalendar: every field survives a trip out and back in; what we
// write is folded, UTF-8 and sound to libical's checks and to another parser; the shapes
// calendar and task programs write are read as they mean; hostile files are read as far
// as they can be, their problems said with their lines, in bounded memory and time.
#include "exchange/ICalendar.h"
#include "exchange/VCard.h"

#include "DistributionPython.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <time.h>
#include <vector>

using exchange::CalendarRead;
using exchange::Memo;
using exchange::Problem;
using exchange::Task;

namespace {

// When the calendars of these tests are written.
const QDateTime kWritten(QDate(2026, 12, 13), QTime(12, 0, 0));


// Local time is China's, a zone without daylight saving: times in UTC and in other zones
// differ from it, and every local moment exists once.
class ChinaTime : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("TZ", "Asia/Shanghai");
        // After TZ changes, tzset has to run so the C library reads the new zone again; without
        // it, QDateTime's local-time conversions would go on using the zone the process started
        // with.
        tzset();
    }
};
// Registering through a namespace-scope initializer makes the zone apply to every test in the
// binary; gtest takes ownership of the environment and deletes it, and calls SetUp once before the
// first test.
[[maybe_unused]] testing::Environment *const chinaTime = testing::AddGlobalTestEnvironment(new ChinaTime);

// Builds a moment in local time (Qt's default), so with the zone above local(2024, 3, 1, 9, 30,
// 15) is 09:30:15 in Shanghai, which is 01:30:15 UTC.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The test literals are UTF-8 source bytes, so decoding them this way keeps Chinese text and emoji
// intact in the QString.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Printed form of a reminder for describe: an invalid moment prints "none", and a moment whose own
// digits differ from its local-time digits gets a marker. A reminder read back as the same instant
// but in UTC therefore still fails the string comparison.
std::string shown(const QDateTime &moment)
{
    if (!moment.isValid())
        return "none";
    // the digits the store would write, which must be those of local time
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QString digits = moment.toString(format);
    // Example: 01:30 UTC prints "… 01:30:00" while its local form is "… 09:30:00", so " (not local
    // time)" is appended.
    return digits.toStdString() + (digits == moment.toLocalTime().toString(format) ? "" : " (not local time)");
}

// One line holding every field of a task, so a single EXPECT_EQ on two strings compares all fields
// and, on failure, shows the differing records side by side.
std::string describe(const Task &task)
{
    return "subject=" + task.subject.toStdString() + " | completed=" + std::to_string(task.completed)
           + " | start=" + task.start.toString(Qt::ISODate).toStdString() + " | end=" + task.end.toString(Qt::ISODate).toStdString()
           + " | importance=" + task.importance.toStdString() + " | duration=" + task.duration.toStdString()
           + " | notes=" + task.notes.toStdString() + " | reminderOn=" + std::to_string(task.reminderOn)
           + " | reminder=" + shown(task.reminder) + "\n";
}

// Same for a memo; the group is printed as [工作][周报], so the boundaries between names stay visible
// even when a name holds commas, slashes or semicolons.
std::string describe(const Memo &memo)
{
    return "title=" + memo.title.toStdString() + " | text=" + memo.text.toStdString()
           + " | reminderOn=" + std::to_string(memo.reminderOn) + " | reminder=" + shown(memo.reminder)
           + " | entered=" + memo.entered.toString(Qt::ISODate).toStdString() + " | group=["
           + memo.group.join(QStringLiteral("][")).toStdString() + "]\n";
}

// Concatenation in order, so comparing two of these strings checks the count and the order of the
// records as well as their fields.
template <typename Record>
std::string describe(const std::vector<Record> &records)
{
    std::string all;
    for (const Record &record : records)
        all += describe(record);
    return all;
}

// One "line: what" row per problem, used as the failure message when the expected problems differ.
std::string describe(const std::vector<Problem> &problems)
{
    std::string all;
    for (const Problem &problem : problems)
        all += std::to_string(problem.line) + ": " + problem.what.toStdString() + "\n";
    return all;
}

// Wraps the bytes in a read-only QBuffer so readICalendar reads them through a QIODevice, as it
// would a file; the buffer only has to outlive the call, since the result is returned by value.
CalendarRead readBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return exchange::readICalendar(buffer);
}

// The arguments follow the member order of Task because it is built by brace initialization;
// reordering Task's fields would silently shuffle these values.
Task taskOf(const char *subject, bool completed, QDate start, QDate end, const char *importance, const char *duration,
            const char *notes, bool reminderOn, QDateTime reminder)
{
    return Task{text(subject), completed, start, end, text(importance), text(duration), text(notes), reminderOn, reminder};
}

// Same for Memo, in its member order; the group is taken as it is.
Memo memoOf(const char *title, const char *body, bool reminderOn, QDateTime reminder, QDate entered, QStringList group)
{
    return Memo{text(title), text(body), reminderOn, reminder, entered, group};
}

// Tasks with every field in use, the characters the format escapes, every importance and
// every state of the reminder.
std::vector<Task> roundTripTasks()
{
    // Each repeat is 6 characters of 3 UTF-8 bytes, so 400 repeats are 7200 bytes, plus 4 for the
    // emoji and 6 for the ending: 7210 bytes, long enough that folding must fall between
    // multi-byte characters many times.
    const QString longNotes = QString(text("很长的备注，")).repeated(400) + text("😀结束");
    // Besides the escaped characters, the list holds a reminder switched on with no moment, a date
    // far in the future, notes with blank lines at both ends and a leap day at 23:59:59.
    std::vector<Task> tasks = {
        taskOf("客户\"回访\", 第一轮; 准备\\资料", false, QDate(2024, 3, 1), QDate(2024, 3, 5), "非常重要", "半小时",
               "第一行\n第二行, 有逗号; 有分号\n路径 C:\\new\\notes 和 a\\,b\\;c\n😀 表情", true, local(2024, 3, 1, 9, 30, 15)),
        taskOf("🎉 发布 v3.3", true, QDate(2024, 1, 10), QDate(2024, 1, 12), "重要", "1天", "", false, local(2024, 1, 9, 18, 0)),
        taskOf("整理名片", false, QDate(), QDate(), "不重要", "2小时", "", false, QDateTime()),
        taskOf("", false, QDate(), QDate(), "", "", "", false, QDateTime()),
        taskOf("打电话给王总", false, QDate(2024, 5, 20), QDate(), "", "", "", true, QDateTime()),
        taskOf("写周报", true, QDate(2099, 12, 30), QDate(), "一般", "", "\n\n前后有空行\n\n", false, QDateTime()),
        taskOf("长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长长😀长长长长长长长", false,
               QDate(2024, 2, 29), QDate(2024, 2, 29), "重要", "", "", true, local(2024, 2, 29, 23, 59, 59)),
    };
    // The long notes replace the empty notes of the last task, the leap-day one.
    tasks.back().notes = longNotes;
    tasks.push_back(tasks.front()); // alike: a UID of its own
    // The copy differs from the first task only in its reminder, so two near-identical records
    // must be written and read back as separate items, in order.
    tasks.back().reminder = local(2024, 3, 2, 8, 0);
    return tasks;
}

// The last memo shares its title and entered date with the first, a reminder is switched on
// without a moment, and group names hold a comma, a slash, a backslash and a semicolon.
std::vector<Memo> roundTripMemos()
{
    return {
        memoOf("会议纪要：\"Q1\", 计划; 预算", "第一段\\结尾\n第二段, 逗号; 分号\n😀", true, local(2024, 3, 10, 8, 0, 5),
               QDate(2024, 2, 29), {text("工作"), text("项目, 二期"), text("a/b\\c")}),
        memoOf("", "只有正文", false, local(2024, 4, 1, 12, 0), QDate(2024, 3, 31), {text("个人")}),
        memoOf("空白", "", false, QDateTime(), QDate(), {}),
        memoOf("打开就提醒", "", true, QDateTime(), QDate(2024, 1, 1), {text("客户;重要,VIP")}),
        memoOf("会议纪要：\"Q1\", 计划; 预算", "同名同日的另一条", true, local(2024, 3, 11, 9, 0), QDate(2024, 2, 29),
               {text("工作")}),
    };
}

// A fixed write time keeps the output the same on every run; the round trip must also report no
// problems and must not end cancelled.
TEST(ICalendarRoundTrip, EveryFieldOfTasksAndMemosComesBack)
{
    const std::vector<Task> tasks = roundTripTasks();
    const std::vector<Memo> memos = roundTripMemos();
    const CalendarRead read = readBytes(exchange::writeICalendar(tasks, memos, kWritten));
    EXPECT_EQ(describe(read.tasks), describe(tasks));
    EXPECT_EQ(describe(read.memos), describe(memos));
    EXPECT_TRUE(read.problems.empty()) << describe(read.problems);
    EXPECT_FALSE(read.cancelled);
}

// Long notes are written folded into short lines, and come back whole.
TEST(ICalendarRoundTrip, NotesLongerThanALineOfTheFileComeBack)
{
    Task task = taskOf("日志", false, QDate(2024, 1, 1), QDate(), "", "", "", false, QDateTime());
    // The phrase is 16 characters, 48 UTF-8 bytes, so kLongestLine / 30 repeats come to about 1.6
    // times kLongestLine in bytes, which the next check confirms.
    task.notes = QString(text("粘贴进来的很长的日志，没有换行。")).repeated(int(exchange::kLongestLine / 30));
    // Longer than the reader's limit for one line of the file, so the text can come back only if
    // the writer folds it into shorter lines and the reader joins them again.
    ASSERT_GT(task.notes.toUtf8().size(), exchange::kLongestLine);
    Memo memo = memoOf("长备忘", "", false, QDateTime(), QDate(2024, 1, 1), {});
    // The memo takes the same text, so both the to-do and the journal path of writing and reading
    // are tested.
    memo.text = task.notes;
    const CalendarRead read = readBytes(exchange::writeICalendar({task}, {memo}, kWritten));
    ASSERT_EQ(read.tasks.size(), 1u);
    ASSERT_EQ(read.memos.size(), 1u);
    // EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print tens of kilobytes of
    // text.
    EXPECT_TRUE(read.tasks[0].notes == task.notes);
    EXPECT_TRUE(read.memos[0].text == memo.text);
    EXPECT_TRUE(read.problems.empty()) << describe(read.problems);
}

// ------------------------------------------------------------------ what we write

struct ComponentFree {
    // icalcomponent_free releases the component together with all its children, so the whole
    // parsed calendar goes when the pointer does.
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

// libical parses the whole text at once; constData is NUL-terminated, as the parser needs, and the
// tests assert that the pointer is not empty before using it.
ComponentPtr parsedByLibical(const QByteArray &bytes)
{
    return ComponentPtr(icalparser_parse_string(bytes.constData()));
}

std::vector<icalcomponent *> childrenOf(icalcomponent *parent, icalcomponent_kind kind)
{
    std::vector<icalcomponent *> children;
    for (icalcomponent *child = icalcomponent_get_first_component(parent, kind); child;
         child = icalcomponent_get_next_component(parent, kind))
        children.push_back(child);
    return children;
}

// Text of the first property of that kind, or a null QString when it is absent, so a single
// isEmpty check covers both an absent and an empty property.
QString propertyText(icalcomponent *component, icalproperty_kind kind)
{
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    return property ? QString::fromUtf8(icalproperty_get_value_as_string(property)) : QString();
}

TEST(ICalendarWriting, LinesAreCrlfFoldedUtf8AndLibicalFindsNoFault)
{
    const QByteArray written = exchange::writeICalendar(roundTripTasks(), roundTripMemos(), kWritten);
    ASSERT_TRUE(written.startsWith("BEGIN:VCALENDAR\r\n"));
    ASSERT_TRUE(written.endsWith("END:VCALENDAR\r\n"));
    // Dropping the final CRLF first keeps split from yielding an empty last piece: "A\r\nB\r\n"
    // becomes "A\r\nB" and then ["A\r", "B"], so every piece but the last must end in CR.
    const QList<QByteArray> lines = written.chopped(2).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        ASSERT_TRUE(i + 1 == lines.size() || line.endsWith('\r')) << "line " << i + 1 << " does not end in CRLF";
        const QByteArray content = i + 1 == lines.size() ? line : line.chopped(1);
        // The 75-octet limit on iCalendar content lines, counted without the line break.
        EXPECT_LE(content.size(), 75) << "line " << i + 1;
        EXPECT_FALSE(content.contains('\r')) << "line " << i + 1;
        // A stateless decoder for each line on its own: a fold that falls inside a multi-byte
        // character leaves bytes that do not decode, which shows as an error.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(content);
        EXPECT_FALSE(decoder.hasError()) << "line " << i + 1 << " splits a character";
    }
    // The product identifier and VERSION:2.0 are the two properties a calendar must carry, each on
    // a line of its own.
    EXPECT_TRUE(written.contains("\r\nPRODID:-//Orchidvale//Orchidvale//ZH\r\n"));
    EXPECT_TRUE(written.contains("\r\nVERSION:2.0\r\n"));

    const ComponentPtr calendar = parsedByLibical(written);
    ASSERT_TRUE(calendar);
    // Without a METHOD, libical's restrictions check the calendar itself; what it counts
    // as errors covers every line of every component.
    EXPECT_TRUE(icalrestriction_check(calendar.get()));
    // libical turns every line it could not take into an X-LIC-ERROR property, which this count
    // totals; on failure the calendar is printed as libical writes it back.
    EXPECT_EQ(icalcomponent_count_errors(calendar.get()), 0) << icalcomponent_as_ical_string(calendar.get());

    // Counting the components and collecting their UIDs in a set catches any repeated UID,
    // including those of the copied task and of the memos' reminder to-dos.
    QSet<QString> uids;
    int components = 0;
    for (icalcomponent_kind kind : {ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT}) {
        for (icalcomponent *component : childrenOf(calendar.get(), kind)) {
            ++components;
            EXPECT_EQ(icalcomponent_count_properties(component, ICAL_UID_PROPERTY), 1);
            EXPECT_EQ(icalcomponent_count_properties(component, ICAL_DTSTAMP_PROPERTY), 1);
            uids.insert(propertyText(component, ICAL_UID_PROPERTY));
            // Every alarm must be a DISPLAY alarm with a description and a trigger at an absolute
            // moment in UTC, and alarms may sit only in to-dos.
            for (icalcomponent *alarm : childrenOf(component, ICAL_VALARM_COMPONENT)) {
                EXPECT_EQ(kind, ICAL_VTODO_COMPONENT) << "a journal entry may hold no alarm";
                EXPECT_EQ(propertyText(alarm, ICAL_ACTION_PROPERTY), QStringLiteral("DISPLAY"));
                EXPECT_FALSE(propertyText(alarm, ICAL_DESCRIPTION_PROPERTY).isEmpty());
                const icaltriggertype trigger = icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
                EXPECT_TRUE(icaltime_is_utc(trigger.time));
            }
        }
    }
    EXPECT_EQ(uids.size(), components) << "every item a UID of its own";
}

// Other programs know nothing of our own properties: what they show must stand in the
// standard ones.
TEST(ICalendarWriting, OtherProgramsFindTheRecordsInStandardProperties)
{
    const Task task = roundTripTasks().front();
    Task done = task;
    done.completed = true;
    const Memo memo = roundTripMemos().front();
    const ComponentPtr calendar = parsedByLibical(exchange::writeICalendar({task, done}, {memo}, kWritten));
    ASSERT_TRUE(calendar);
    const std::vector<icalcomponent *> todos = childrenOf(calendar.get(), ICAL_VTODO_COMPONENT);
    // Three to-dos: the two tasks, then the memo's reminder, which is written as a to-do of its
    // own.
    ASSERT_EQ(todos.size(), 3u);

    icalcomponent *todo = todos[0];
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(todo)), task.subject);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(todo)), task.notes);
    const icaltimetype start = icalproperty_get_dtstart(icalcomponent_get_first_property(todo, ICAL_DTSTART_PROPERTY));
    EXPECT_TRUE(start.is_date);
    EXPECT_EQ(QDate(start.year, start.month, start.day), task.start);
    const icaltimetype due = icalproperty_get_due(icalcomponent_get_first_property(todo, ICAL_DUE_PROPERTY));
    EXPECT_TRUE(due.is_date);
    EXPECT_EQ(QDate(due.year, due.month, due.day), task.end);
    // The importance "非常重要" is written as priority 1, the highest that iCalendar has.
    EXPECT_EQ(icalproperty_get_priority(icalcomponent_get_first_property(todo, ICAL_PRIORITY_PROPERTY)), 1);
    // An open task is NEEDS-ACTION; the completed copy below must be COMPLETED and carry a
    // COMPLETED moment in UTC.
    EXPECT_EQ(icalcomponent_get_status(todo), ICAL_STATUS_NEEDSACTION);
    const icaltriggertype trigger = icalproperty_get_trigger(icalcomponent_get_first_property(
        icalcomponent_get_first_component(todo, ICAL_VALARM_COMPONENT), ICAL_TRIGGER_PROPERTY));
    // The trigger is turned into seconds since the epoch and then into a local QDateTime, so the
    // reminder is compared as an instant.
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(icaltime_as_timet(trigger.time)), task.reminder);

    EXPECT_EQ(icalcomponent_get_status(todos[1]), ICAL_STATUS_COMPLETED);
    icalproperty *completed = icalcomponent_get_first_property(todos[1], ICAL_COMPLETED_PROPERTY);
    ASSERT_TRUE(completed);
    EXPECT_TRUE(icaltime_is_utc(icalproperty_get_completed(completed)));

    icalcomponent *journal = icalcomponent_get_first_component(calendar.get(), ICAL_VJOURNAL_COMPONENT);
    ASSERT_TRUE(journal);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(journal)), memo.title);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(journal)), memo.text);
    const icaltimetype entered = icalproperty_get_dtstart(icalcomponent_get_first_property(journal, ICAL_DTSTART_PROPERTY));
    // The journal's DTSTART carries the memo's entered date.
    EXPECT_EQ(QDate(entered.year, entered.month, entered.day), memo.entered);
    // one category, its comma escaped: the path stays whole in every reader
    EXPECT_EQ(icalcomponent_count_properties(journal, ICAL_CATEGORIES_PROPERTY), 1);
    // Trace: the group {工作, 项目, 二期, a/b\c} is joined with "/" into one path, with "/" and "\"
    // inside a name escaped by a backslash, giving 工作/项目, 二期/a\/b\\c; the comma's own escape is
    // removed by libical's getter.
    EXPECT_EQ(QString::fromUtf8(icalproperty_get_categories(icalcomponent_get_first_property(journal, ICAL_CATEGORIES_PROPERTY))),
              text("工作/项目, 二期/a\\/b\\\\c"));

    // the memo's reminder: a to-do under the journal entry, with an alarm at the moment
    icalcomponent *reminder = todos[2];
    icalproperty *related = icalcomponent_get_first_property(reminder, ICAL_RELATEDTO_PROPERTY);
    ASSERT_TRUE(related);
    // The reminder points to the journal's UID with RELTYPE=PARENT; this is what lets the reader
    // put it back on its memo, and one that points nowhere is read as a plain task.
    EXPECT_EQ(QString::fromUtf8(icalproperty_get_relatedto(related)), propertyText(journal, ICAL_UID_PROPERTY));
    const icalparameter *relation = icalproperty_get_first_parameter(related, ICAL_RELTYPE_PARAMETER);
    ASSERT_TRUE(relation);
    EXPECT_EQ(icalparameter_get_reltype(relation), ICAL_RELTYPE_PARENT);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(reminder)), memo.title);
    const icaltriggertype memoTrigger = icalproperty_get_trigger(icalcomponent_get_first_property(
        icalcomponent_get_first_component(reminder, ICAL_VALARM_COMPONENT), ICAL_TRIGGER_PROPERTY));
    EXPECT_EQ(QDateTime::fromSecsSinceEpoch(icaltime_as_timet(memoTrigger.time)), memo.reminder);
}

// The UID lines of the written text in file order, each trimmed of its CR, so two writes can be
// compared as lists.
QStringList uidLines(const QByteArray &written)
{
    QStringList uids;
    for (const QByteArray &line : written.split('\n')) {
        if (line.startsWith("UID:"))
            uids << QString::fromUtf8(line.trimmed());
    }
    return uids;
}

TEST(ICalendarWriting, UidsStayTheSameWhenWrittenAgain)
{
    // Writing the same records twice must give the same UIDs, so the same records exported again
    // carry the same identities.
    const QStringList first = uidLines(exchange::writeICalendar(roundTripTasks(), roundTripMemos(), kWritten));
    const QStringList again = uidLines(exchange::writeICalendar(roundTripTasks(), roundTripMemos(), kWritten));
    EXPECT_EQ(first, again);
    // Changing the notes and the completion of the second task keeps every UID, so an edited item
    // is still the same item to whoever imports it.
    std::vector<Task> edited = roundTripTasks();
    edited[1].notes = text("改了备注");
    edited[1].completed = false;
    EXPECT_EQ(uidLines(exchange::writeICalendar(edited, roundTripMemos(), kWritten)), first) << "an edit is the same item";
}


// Records whose texts the other parser reads right: it unescapes a backslash before "n",
// "," or ";" wrongly, so those stay out here (the round trip has them).
TEST(ICalendarWriting, AnotherParserReadsTheTexts)
{
    // An empty path means no Python was found, and the test is skipped rather than failed.
    const QString python = testing_support::distributionPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The second task's notes are 50 repeats of a 7-character phrase, 1050 UTF-8 bytes, so the
    // other parser must unfold many lines; the temporary from toUtf8 lives until taskOf has
    // returned.
    const std::vector<Task> tasks = {
        taskOf("客户\"回访\", 第一轮; 准备\\资料", false, QDate(2024, 3, 1), QDate(), "非常重要", "", "第一行\n第二行, 逗号; 分号 😀",
               true, local(2024, 3, 1, 9, 30)),
        taskOf("🎉", true, QDate(), QDate(), "", "", QString(text("折行的长文本，")).repeated(50).toUtf8().constData(), false,
               QDateTime()),
    };
    const std::vector<Memo> memos = {
        memoOf("纪要：\"Q1\", 计划; 预算", "正文\n第二行 😀", true, local(2024, 3, 10, 8, 0), QDate(2024, 2, 29), {text("工作")}),
    };
    // The file sits in a temporary folder that is removed when the folder goes out of scope.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("out.ics")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(exchange::writeICalendar(tasks, memos, kWritten));
    file.close();

    // The script reads the file with Python's icalendar library and prints, for every VTODO and
    // VJOURNAL in the order walk finds them, its name, SUMMARY and DESCRIPTION, with '' for either
    // one missing.
    const QString script = QStringLiteral(
        "import json, sys, icalendar\n"
        "calendar = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
        "print(json.dumps([[c.name, str(c.get('SUMMARY', '')), str(c.get('DESCRIPTION', ''))]\n"
        "                  for c in calendar.walk() if c.name in ('VTODO', 'VJOURNAL')]))\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, file.fileName()});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    // Any failure of the script, including a missing icalendar module, ends here with its error
    // output shown.
    ASSERT_EQ(process.exitCode(), 0) << errors.toStdString();

    // Expected in the order of the file: the tasks, then the journal entry, then the memo's
    // reminder to-do, which has no description.
    QJsonArray expected;
    for (const Task &task : tasks)
        expected.append(QJsonArray{QStringLiteral("VTODO"), task.subject, task.notes});
    expected.append(QJsonArray{QStringLiteral("VJOURNAL"), memos[0].title, memos[0].text});
    expected.append(QJsonArray{QStringLiteral("VTODO"), memos[0].title, QString()}); // its reminder
    EXPECT_EQ(QJsonDocument::fromJson(process.readAllStandardOutput()).array(), expected);
}

// ------------------------------------------------------------------ what other programs write

struct Sample {
    const char *file;
    std::vector<Task> tasks;
    std::vector<Memo> memos;
    std::vector<qint64> problemLines;
};

// Lets gtest name each case by its file when a case fails.
std::ostream &operator<<(std::ostream &out, const Sample &sample)
{
    return out << sample.file;
}

class ICalendarSamples : public testing::TestWithParam<Sample> {};

TEST_P(ICalendarSamples, AreReadAsTheyMean)
{
    const Sample &sample = GetParam();
    // EXCHANGE_SAMPLES is a string literal joined at compile time with "/ics/".
    QFile file(QStringLiteral(EXCHANGE_SAMPLES "/ics/") + QString::fromUtf8(sample.file));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CalendarRead read = exchange::readICalendar(file);
    EXPECT_EQ(describe(read.tasks), describe(sample.tasks));
    EXPECT_EQ(describe(read.memos), describe(sample.memos));
    std::vector<qint64> lines;
    for (const Problem &problem : read.problems)
        lines.push_back(problem.line);
    // Only the lines of the problems are compared, not their wording.
    EXPECT_EQ(lines, sample.problemLines) << describe(read.problems);
}

// Worked numbers for the first sample: New York is at UTC-4 after the change, so 09:00 there is
// 13:00 UTC and 21:00 here, and the alarm 15 minutes earlier gives 20:45. The trip of 15 to 16
// March has DTEND on the 17th, and an hour before that gives 23:00 on the 16th.
INSTANTIATE_TEST_SUITE_P(
    OtherPrograms, ICalendarSamples,
    testing::Values(
        // 09:00 in New York the day after clocks went forward is 21:00 here; an alarm 15
        // minutes before the start; an all-day event's DTEND is the day after its last, its
        // alarm an hour before that end; a zone known only by its definition in the file
        // (summer time: +0200), its repeats read once
        Sample{"events-with-zones.ics",
               {taskOf("Quarterly review 季度回顾", false, QDate(2024, 3, 11), QDate(2024, 3, 11), "重要", "",
                       "季度回顾, 带上报表;\n会后聚餐", true, local(2024, 3, 11, 20, 45)),
                taskOf("出差 重庆", false, QDate(2024, 3, 15), QDate(2024, 3, 16), "", "", "", true, local(2024, 3, 16, 23, 0)),
                taskOf("Call with the head office", false, QDate(2024, 4, 2), QDate(2024, 4, 2), "", "", "", true,
                       local(2024, 4, 2, 19, 50))},
               {},
               {76}},
        // a due moment in UTC that is past midnight here; a summary folded inside a
        // character; escapes of every kind; an alarm a day before a due date; a floating
        // start with a DURATION, done by its percentage; an alarm before the start of a
        // to-do that has only a due moment
        Sample{"tasks-from-a-task-app.ics",
               {taskOf("提交季度报告给财务部门，并抄送给所有相关的项目负责人和部门经理", true, QDate(2024, 3, 18),
                       QDate(2024, 3, 21), "非常重要", "", "附件：报告.pdf, 预算.xlsx; 路径 D:\\报告\n第二行", true,
                       local(2024, 3, 20, 16, 0)),
                taskOf("Renew passport", false, QDate(), QDate(2024, 4, 1), "不重要", "", "", true, local(2024, 3, 31, 0, 0)),
                taskOf("买菜", true, QDate(2024, 3, 22), QDate(2024, 3, 22), "", "", "", true, local(2024, 3, 22, 18, 0)),
                taskOf("交电费", false, QDate(), QDate(2024, 3, 25), "", "", "", true, local(2024, 3, 25, 16, 45))},
               {},
               {}},
        // several descriptions joined, the first category the group, a start in UTC that is
        // the next day here, an alarm inside a journal entry
        Sample{"journal.ics",
               {},
               {memoOf("周报 第1周", "完成：接口设计\n未完成：测试\n备注：下周, 继续", false, QDateTime(), QDate(2024, 1, 5),
                       {text("工作"), text("周报")}),
                memoOf("读书笔记", "《三体》第二部; 黑暗森林", true, local(2024, 1, 10, 9, 0), QDate(2024, 1, 7), {})},
               {}}));

// ------------------------------------------------------------------ hostile files

struct Hostile {
    // Fields of one hostile case: the bytes to read, the subjects of the tasks that must come out,
    // and the lines of the problems that must be reported.
    const char *label;
    QByteArray content;
    std::vector<const char *> subjects; // of the tasks read, in order
    std::vector<qint64> problemLines;
};

std::ostream &operator<<(std::ostream &out, const Hostile &hostile)
{
    return out << hostile.label;
}

QByteArray crlf(std::initializer_list<QByteArray> lines)
{
    QByteArray joined;
    for (const QByteArray &line : lines)
        joined += line + "\r\n";
    return joined;
}

QByteArray descriptionOfLength(qint64 length)
{
    // "DESCRIPTION:" is 12 bytes, so the line is exactly `length` bytes before its CRLF; 100 gives
    // the name and 88 x's.
    return "DESCRIPTION:" + QByteArray(length - 12, 'x');
}

// A line of short folded pieces, `unfolded` bytes long once unfolded.
QByteArray foldedLine(qint64 unfolded)
{
    const QByteArray name = "DESCRIPTION:";
    // The leftover after whole 72-byte pieces goes on the first line: for unfolded = 200, 188 = 2
    // × 72 + 44, so the first line is 12 + 44 = 56 bytes.
    QByteArray line = name + QByteArray((unfolded - name.size()) % 72, 'a');
    for (qint64 pieces = (unfolded - name.size()) / 72; pieces > 0; --pieces)
        line += "\r\n " + QByteArray(72, 'y');
    return line;
}

class ICalendarHostile : public testing::TestWithParam<Hostile> {};

// Only the subjects of the tasks read and the lines of the problems are compared, so each case
// tests what survives and where the reader points.
TEST_P(ICalendarHostile, ReadsWhatItCanAndSaysWhereItCouldNot)
{
    const Hostile &hostile = GetParam();
    const CalendarRead read = readBytes(hostile.content);
    std::vector<std::string> subjects;
    for (const Task &task : read.tasks)
        subjects.push_back(task.subject.toStdString());
    EXPECT_EQ(subjects, std::vector<std::string>(hostile.subjects.begin(), hostile.subjects.end()));
    std::vector<qint64> lines;
    for (const Problem &problem : read.problems)
        lines.push_back(problem.line);
    EXPECT_EQ(lines, hostile.problemLines) << describe(read.problems);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ICalendarHostile,
    testing::Values(
        Hostile{"a line of the file over the limit is left out, the rest of its task kept",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", descriptionOfLength(exchange::kLongestLine + 1), "END:VTODO",
                      "BEGIN:VTODO", "SUMMARY:乙", "END:VTODO", "END:VCALENDAR"}),
                {"甲", "乙"},
                {4}},
        Hostile{"a line of the file at the limit is read",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", descriptionOfLength(exchange::kLongestLine), "END:VTODO",
                      "END:VCALENDAR"}),
                {"甲"},
                {}},
        Hostile{"a folded line over the limit once unfolded is left out as one",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", foldedLine(exchange::kLongestUnfoldedLine + 1), "END:VTODO",
                      "BEGIN:VTODO", "SUMMARY:乙", "END:VTODO", "END:VCALENDAR"}),
                {"甲", "乙"},
                {4}},
        Hostile{"a folded line at the limit once unfolded is read",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", foldedLine(exchange::kLongestUnfoldedLine), "END:VTODO",
                      "END:VCALENDAR"}),
                {"甲"},
                {}},
        Hostile{"a task without END is closed where the next begins",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", "BEGIN:VTODO", "SUMMARY:乙", "END:VTODO", "END:VCALENDAR"}),
                {"甲", "乙"},
                {2}},
        Hostile{"a file cut short keeps what came before the cut",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", "BEGIN:VALARM", "TRIGGER;VALUE=DATE-TIME:20240101T000000Z"}),
                {"甲"},
                {1, 2, 4}},
        Hostile{"binary junk between and inside components",
                crlf({"BEGIN:VCALENDAR", QByteArray("\x00\x01\xff\xfe junk", 9), "BEGIN:VTODO", "SUMMARY:甲",
                      QByteArray("\x10\x00\x80\xff", 4), "DESCRIPTION:\xff\xfe\xfd 坏", "END:VTODO", "\xc3\x28\xa0\xa1",
                      "END:VCALENDAR"}),
                {"甲"},
                {2, 5, 6, 8}},
        Hostile{"garbage between components and bad values inside one",
                crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "this is not a calendar line", "BEGIN:VTODO", "SUMMARY:甲",
                      "FOO BAR BAZ", "DTSTART:2024-13-45", "DUE;VALUE=DATE:20240230", "END:VTODO", "garbage after",
                      "END:VCALENDAR", "trailing text outside"}),
                {"甲"},
                {3, 6, 7, 8, 10, 12}},
        Hostile{"ENDs that close nothing, and an END that closes an alarm left open",
                crlf({"BEGIN:VCALENDAR", "END:VEVENT", "BEGIN:VTODO", "SUMMARY:甲", "BEGIN:VALARM",
                      "TRIGGER;VALUE=DATE-TIME:20240101T000000Z", "ACTION:DISPLAY", "END:VTODO", "END:VCALENDAR",
                      "END:VCALENDAR"}),
                {"甲"},
                {2, 5, 10}},
        Hostile{"components that are neither tasks nor memos are passed over",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VFREEBUSY", "FREEBUSY:19980314T233000Z/19980315T003000Z", "END:VFREEBUSY",
                      "BEGIN:VTODO", "SUMMARY:甲", "BEGIN:X-WIDGET", "SUMMARY:not the task's", "END:X-WIDGET", "END:VTODO",
                      "END:VCALENDAR"}),
                {"甲"},
                {2}},
        Hostile{"a passed-over component without END does not swallow what follows",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VFREEBUSY", "BEGIN:VTODO", "SUMMARY:甲", "END:VTODO", "END:VCALENDAR"}),
                {"甲"},
                {2}},
        Hostile{"not a calendar", crlf({"BEGIN:VCARD", "FN:张三", "END:VCARD"}), {}, {0, 1}},
        Hostile{"an empty file", QByteArray(), {}, {0}},
        Hostile{"lone CRs end the lines, after a byte-order mark",
                "\xEF\xBB\xBF" "BEGIN:VCALENDAR\rBEGIN:VTODO\rSUMMARY:甲\r\n \xe4\xb9\x99\rEND:VTODO\rEND:VCALENDAR\r",
                {"甲乙"},
                {}},
        Hostile{"calendars one after another",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", "END:VTODO", "END:VCALENDAR", "BEGIN:VCALENDAR",
                      "BEGIN:VEVENT", "SUMMARY:乙", "DTSTART:20240101T100000Z", "END:VEVENT", "END:VCALENDAR"}),
                {"甲", "乙"},
                {}},
        Hostile{"a zone whose rules fire every minute is refused, its times read as local",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTIMEZONE", "TZID:Busy Zone", "BEGIN:STANDARD", "DTSTART:19700101T000000",
                      "TZOFFSETFROM:+0100", "TZOFFSETTO:+0100", "RRULE:FREQ=MINUTELY", "END:STANDARD", "END:VTIMEZONE",
                      "BEGIN:VEVENT", "SUMMARY:甲", "DTSTART;TZID=Busy Zone:20240101T100000", "END:VEVENT", "END:VCALENDAR"}),
                {"甲"},
                {2, 13}},
        Hostile{"a memo's reminder without its memo is read as a task",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", "RELATED-TO:nowhere", "X-ORCHIDVALE-MEMO-REMINDER:TRUE",
                      "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;VALUE=DATE-TIME:20240101T000000Z", "END:VALARM", "END:VTODO",
                      "END:VCALENDAR"}),
                {"甲"},
                {2}},
        Hostile{"an alarm relative to a start that is not there",
                crlf({"BEGIN:VCALENDAR", "BEGIN:VTODO", "SUMMARY:甲", "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER:-PT15M",
                      "END:VALARM", "END:VTODO", "END:VCALENDAR"}),
                {"甲"},
                {6}}));

// A file made as it is read, never held whole: pieces, each repeated.
class GeneratedFile : public QIODevice {
public:
    // The bytes of one piece, handed out `repeat` times in a row.
    struct Piece {
        QByteArray bytes;
        qint64 repeat = 1;
    };

    // The size is the total of all pieces with their repeats; the device opens itself for reading,
    // so it can be passed to the reader at once.
    explicit GeneratedFile(std::vector<Piece> pieces) : pieces_(std::move(pieces))
    {
        for (const Piece &piece : pieces_)
            size_ += piece.bytes.size() * piece.repeat;
        open(QIODevice::ReadOnly);
    }
    // Sequential, like a pipe: the reader cannot seek and must take the data as a stream.
    bool isSequential() const override { return true; }
    // What has not been made yet plus whatever QIODevice holds in its own buffer.
    qint64 bytesAvailable() const override { return size_ - produced_ + QIODevice::bytesAvailable(); }
    qint64 size() const override { return size_; }

protected:
    // Copies from the current piece at offset_ until maxSize is filled or all pieces are done,
    // moving to the next repeat or piece at each end. Trace with "ab" repeated 3 times and maxSize
    // 5: ab, ab, a, leaving round_ at 2 and offset_ at 1; 0 is returned at the end.
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize && piece_ < pieces_.size()) {
            const Piece &piece = pieces_[piece_];
            const qint64 count = std::min<qint64>(maxSize - written, piece.bytes.size() - offset_);
            memcpy(data + written, piece.bytes.constData() + offset_, count);
            written += count;
            offset_ += count;
            if (offset_ == piece.bytes.size()) {
                offset_ = 0;
                if (++round_ == piece.repeat) {
                    round_ = 0;
                    ++piece_;
                }
            }
        }
        produced_ += written;
        return written;
    }
    // A read-only device: every write is refused.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::vector<Piece> pieces_;
    // Index of the piece being handed out.
    std::size_t piece_ = 0;
    // How many whole copies of the current piece have been handed out.
    qint64 round_ = 0;
    // Position inside the current copy of the piece.
    qint64 offset_ = 0;
    qint64 size_ = 0;
    // Bytes handed out so far, which bytesAvailable subtracts from size_.
    qint64 produced_ = 0;
};

// The process's peak resident memory since the last reset, in KiB; -1 where unknown.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// On Linux, writing "5" to clear_refs resets the peak resident size, so the peak measured next
// covers only what follows.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST(ICalendarHostileStream, HundredsOfMegabytesAreReadInBoundedMemory)
{
    constexpr qint64 kMiB = 1 << 20;
    // Each fill line is 7 + 100 + 2 = 109 bytes; the junk line is 32 bytes, so 32 MiB of it is
    // 1,048,576 lines.
    const QByteArray fill = "X-FILL:" + QByteArray(100, 'y') + "\r\n";
    const QByteArray tiny = "X-A:1\r\n";
    const QByteArray alarm = "BEGIN:VALARM\r\nEND:VALARM\r\n";
    const QByteArray junk = "not a calendar line 0123456789\r\n";
    // 96 + 32 + 48 + 24 + 24 MiB, about 224 MiB, is made as the reader asks for it, so memory use
    // reflects the reader and not the test.
    GeneratedFile file({
        {"BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:甲\r\nDESCRIPTION:"},
        {QByteArray(kMiB, 'x'), 96}, // one line of 96 MB
        {"\r\nEND:VTODO\r\n"},
        {junk, 32 * kMiB / junk.size()}, // a million lines between components
        {"BEGIN:VTODO\r\nSUMMARY:乙\r\n"},
        {fill, 48 * kMiB / fill.size()}, // a task of 48 MB, without END
        {"BEGIN:VTODO\r\nSUMMARY:丙\r\n"},
        {tiny, 24 * kMiB / tiny.size()}, // millions of tiny properties
        {"END:VTODO\r\nBEGIN:VTODO\r\nSUMMARY:丁\r\n"},
        {alarm, 24 * kMiB / alarm.size()}, // a million empty alarms
        {"END:VTODO\r\nBEGIN:VTODO\r\nSUMMARY:戊\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
    });
    // Makes sure the pieces really come to more than 200 MiB.
    ASSERT_GT(file.size(), 200 * kMiB);
    // Without a reset or a reading, the memory check below is skipped, and the rest of the test
    // still runs.
    const bool measured = resetPeakResident();
    const qint64 before = peakResidentKiB();
    const CalendarRead read = exchange::readICalendar(file);
    const qint64 after = peakResidentKiB();

    std::vector<std::string> subjects;
    for (const Task &task : read.tasks)
        subjects.push_back(task.subject.toStdString());
    // All five tasks must come out: 甲 despite its 96 MB line, and 乙 despite having no END, closed
    // where 丙 begins.
    EXPECT_EQ(subjects, (std::vector<std::string>{"甲", "乙", "丙", "丁", "戊"}));
    ASSERT_FALSE(read.tasks.empty());
    // The oversized DESCRIPTION was left out, so 甲 has no notes.
    EXPECT_TRUE(read.tasks[0].notes.isEmpty());
    // A million junk lines give far more problems than kMostProblems; only that many are kept, and
    // one more sums up the rest.
    ASSERT_EQ(read.problems.size(), exchange::kMostProblems + 1) << "problems beyond the limit summed up in one";
    EXPECT_EQ(read.problems.front().line, 4) << "the long line";
    if (measured && before > 0) {
        // The peak may grow by less than 64 MiB while more than 200 MiB are read.
        EXPECT_LT(after - before, 64 * 1024) << "KiB more at the peak while reading";
    }
}

TEST(ICalendarReading, StopsWhenCancelledKeepingWhatWasRead)
{
    std::vector<Task> tasks;
    // Each task starts one day after the last, so the tasks read can be matched to the tasks
    // written by position.
    for (int i = 0; i < 50; ++i)
        tasks.push_back(taskOf("任务", false, QDate(2024, 1, 1).addDays(i), QDate(), "", "", "", false, QDateTime()));
    QBuffer buffer;
    buffer.setData(exchange::writeICalendar(tasks, {}, kWritten));
    buffer.open(QIODevice::ReadOnly);
    int asked = 0;
    // The callback says stop from its 101st call on; how many tasks that leaves depends on how
    // often the reader asks, so the test only bounds the count from both sides.
    const CalendarRead read = exchange::readICalendar(buffer, [&] { return ++asked > 100; });
    EXPECT_TRUE(read.cancelled);
    EXPECT_GT(read.tasks.size(), 0u);
    EXPECT_LT(read.tasks.size(), tasks.size());
    // What was read before stopping is a prefix of the written tasks, in order.
    for (std::size_t i = 0; i < read.tasks.size(); ++i)
        EXPECT_EQ(read.tasks[i].start, tasks[i].start);
}

} // namespace
