// orchidvale-exchange import|export FILE [--group PATH] [--format vcard|csv|ics] [--db FILE]
// Moves contacts between the organiser's database file and vCard or CSV files, and tasks
// and memos between it and iCalendar files, for scripts and migrations: prints what it
// did and what it could not read, and exits non-zero when it failed. It will not import
// while the organiser runs on the file.
#include "exchange/CalendarFiles.h"
#include "exchange/ContactFiles.h"
#include "exchange/VCard.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "errors/Error.h"
#include "platform/RunningCopies.h"
#include "platform/SystemClock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Exit code for failures met while running: a file that cannot be opened, a missing database or
// group, or the organiser already using the database during an import.
constexpr int kFailed = 1;
// Exit code for a command line that cannot be used; the help text or a reason goes to stderr
// first.
constexpr int kUsage = 2;

// The command line once parsed: main fills it, and exactly one of the four handlers below reads
// it.
struct Request {
    bool importing = false;
    QString file;
    // The names of the path given by --group, split by exchange::splitGroupPath.
    QStringList group; // below the root
    bool calendar = false; // tasks and memos as iCalendar, else contacts in `format`
    exchange::ContactFormat format = exchange::ContactFormat::VCard;
    QString database;
    store::DuplicateContacts duplicates = store::DuplicateContacts::Skip;
    exchange::VCardVersion version = exchange::VCardVersion::V3;
};

// Opens the file to import; says why not when it cannot.
bool openToRead(QFile &file, QTextStream &out)
{
    // Opened read-only; on failure the message gives the file name with native separators and Qt's
    // error string.
    if (file.open(QIODevice::ReadOnly))
        return true;
    out << QStringLiteral("无法打开文件 %1：%2\n").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    return false;
}

void printProblems(const std::vector<exchange::Problem> &problems, QTextStream &out)
{
    for (const exchange::Problem &problem : problems)
        out << (problem.line > 0 ? QStringLiteral("第 %1 行：").arg(problem.line) : QString()) << problem.what << '\n';
}

// Returns 0 whenever the file opens, even if problems were reported. Duplicates are handled as
// --duplicates chose.
int importContacts(const Request &request, data::Connection &connection, QTextStream &out)
{
    QFile file(request.file);
    if (!openToRead(file, out))
        return kFailed;
    // The group named on the command line is made where missing, like the file's own.
    const exchange::ContactImportReport report =
        exchange::importContacts(connection, file, request.format, 1, request.group, request.duplicates);
    // The summary comes first and the problems are listed after it.
    out << QStringLiteral("读入 %1 个联系人：新增 %2，合并 %3，跳过重复 %4；无法读取 %5 处。\n")
               .arg(report.read)
               .arg(report.counts.added)
               .arg(report.counts.merged)
               .arg(report.counts.skipped)
               .arg(report.problems.size());
    printProblems(report.problems, out);
    return 0;
}

// Calendar import takes neither a group nor a duplicates rule. Only a file that will not open
// makes it fail here.
int importCalendar(const Request &request, data::Connection &connection, QTextStream &out)
{
    QFile file(request.file);
    if (!openToRead(file, out))
        return kFailed;
    const exchange::CalendarImportReport report = exchange::importCalendar(connection, file);
    out << QStringLiteral("导入了 %1 项工作安排、%2 条备忘录；无法读取 %3 处。\n")
               .arg(report.counts.tasks)
               .arg(report.counts.memos)
               .arg(report.problems.size());
    printProblems(report.problems, out);
    return 0;
}

// The file is opened by exchange::exportCalendar itself, which is given the current time from the
// system clock.
int exportCalendar(const Request &request, data::Connection &connection, QTextStream &out)
{
    const exchange::CalendarExportCounts written = exchange::exportCalendar(connection, request.file, platform::systemClock().now());
    out << QStringLiteral("导出了 %1 项工作安排、%2 条备忘录到 %3。\n")
               .arg(written.tasks)
               .arg(written.memos)
               .arg(QDir::toNativeSeparators(request.file));
    return 0;
}

// An empty --group leaves `group` unset and no group lookup is done; a named path that does not
// resolve fails before any file is written.
int exportContacts(const Request &request, data::Connection &connection, QTextStream &out)
{
    std::optional<qint64> group;
    if (!request.group.isEmpty()) {
        group = store::contactGroupAt(connection, request.group);
        if (!group) {
            out << QStringLiteral("没有组别“%1”。\n").arg(request.group.join(u'/'));
            return kFailed;
        }
    }
    // The --vcard4 choice is passed on here, whatever the contact format.
    const int written = exchange::exportContacts(connection, request.file, request.format,
                                                 store::ContactSelection{group, true, std::nullopt}, request.version);
    out << QStringLiteral("导出了 %1 个联系人到 %2。\n").arg(written).arg(QDir::toNativeSeparators(request.file));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Moves contacts between the organiser's database file and vCard or CSV files."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("import or export"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the vCard (.vcf) or CSV (.csv) file of contacts, or the iCalendar (.ics) file of tasks and memos"));
    const QCommandLineOption group(QStringLiteral("group"), QStringLiteral("the contact group, as names joined by /"), QStringLiteral("path"));
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("vcard, csv or ics (by default from the file's name)"), QStringLiteral("format"));
    const QCommandLineOption database(QStringLiteral("db"), QStringLiteral("the database file (by default quorix.mdb beside this tool)"), QStringLiteral("file"));
    const QCommandLineOption duplicates(QStringLiteral("duplicates"), QStringLiteral("skip (default), add or merge contacts already there"), QStringLiteral("what"));
    const QCommandLineOption version4(QStringLiteral("vcard4"), QStringLiteral("export vCard 4.0 rather than 3.0"));
    parser.addOptions({group, format, database, duplicates, version4});
    // QCommandLineParser::process prints and exits by itself on --help or on options it does not
    // know, so the code below runs only on options it accepts.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    Request request;
    // Exactly two positional arguments are accepted, the first being "import" or "export";
    // otherwise the full help text goes to stderr.
    if (positional.size() != 2 || (positional[0] != QLatin1String("import") && positional[0] != QLatin1String("export"))) {
        err << parser.helpText();
        return kUsage;
    }
    request.importing = positional[0] == QLatin1String("import");
    request.file = positional[1];
    request.group = exchange::splitGroupPath(parser.value(group));
    // An explicit --format wins. A file suffix of .ics counts only when --format is absent;
    // contactFormatOf decides the remaining cases. Example: "a.ICS" with no --format is a
    // calendar, while "--format csv a.ics" reads or writes contacts as CSV.
    const QString formatName = parser.value(format).toLower();
    if (formatName == QLatin1String("ics") || (formatName.isEmpty() && QFileInfo(request.file).suffix().toLower() == QLatin1String("ics")))
        request.calendar = true;
    else if (formatName == QLatin1String("vcard") || formatName == QLatin1String("vcf"))
        request.format = exchange::ContactFormat::VCard;
    else if (formatName == QLatin1String("csv"))
        request.format = exchange::ContactFormat::Csv;
    else if (!formatName.isEmpty()) {
        err << QStringLiteral("不认识的格式“%1”：可以是 vcard、csv 或 ics。\n").arg(formatName);
        return kUsage;
    } else if (const std::optional<exchange::ContactFormat> byName = exchange::contactFormatOf(request.file)) {
        request.format = *byName;
    } else {
        err << QStringLiteral("看不出 %1 是什么格式：请用 --format vcard、csv 或 ics。\n").arg(request.file);
        return kUsage;
    }
    // Contact groups mean nothing for tasks and memos, so --group together with the calendar
    // format is refused rather than ignored.
    if (request.calendar && !request.group.isEmpty()) {
        err << QStringLiteral("--group 只用于联系人：工作安排和备忘录总是全部导入或导出。\n");
        return kUsage;
    }
    // Compared in lower case; an absent value or "skip" keeps the default Skip.
    const QString duplicatesName = parser.value(duplicates).toLower();
    if (duplicatesName == QLatin1String("add"))
        request.duplicates = store::DuplicateContacts::Add;
    else if (duplicatesName == QLatin1String("merge"))
        request.duplicates = store::DuplicateContacts::Merge;
    else if (!duplicatesName.isEmpty() && duplicatesName != QLatin1String("skip")) {
        err << QStringLiteral("--duplicates 可以是 skip、add 或 merge。\n");
        return kUsage;
    }
    if (parser.isSet(version4))
        request.version = exchange::VCardVersion::V4;
    // Without --db, the path comes from data::databasePathIn applied to the directory holding this
    // executable.
    request.database = parser.isSet(database) ? parser.value(database)
                                              : data::databasePathIn(QCoreApplication::applicationDirPath());

    // The database must already exist; this tool never creates one.
    const QFileInfo databaseFile(request.database);
    if (!databaseFile.exists()) {
        err << QStringLiteral("没有数据库文件 %1。\n").arg(QDir::toNativeSeparators(request.database));
        return kFailed;
    }
    // Marked as a copy that writes here: the organiser, started meanwhile, sees it too.
    platform::RunningCopy self(databaseFile.absolutePath(), platform::kOrganiserCopyPrefix);
    // Only imports are refused while another copy runs; exports go ahead. `self` lives until main
    // returns, so it marks this run for the whole import or export.
    if (request.importing && self.othersRunning()) {
        err << QStringLiteral("客户管理系统正在使用 %1，导入会和它的修改冲突：请先关闭它再导入。\n")
                   .arg(QDir::toNativeSeparators(request.database));
        return kFailed;
    }
    // An errors::Error thrown while opening the connection or in any handler is printed to stderr
    // and turns into kFailed.
    try {
        data::Connection connection;
        connection.open(data::connectionStringForFile(databaseFile.absoluteFilePath()));
        if (request.calendar)
            return request.importing ? importCalendar(request, connection, out) : exportCalendar(request, connection, out);
        return request.importing ? importContacts(request, connection, out) : exportContacts(request, connection, out);
    } catch (const errors::Error &e) {
        err << e.message() << '\n';
        return kFailed;
    }
}
