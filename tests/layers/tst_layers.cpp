// The layering rules, read off the sources: every folder of src/ includes only the
// folders below it, and what exists on one operating system only, or reaches the user's
// screen, files or clock without a test double, is called from the platform folders alone.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString kRoot = QStringLiteral(ORCHIDVALE_SOURCE_ROOT);

// The folders of src/ and the folders each may include besides its own: app over the
// modules, the modules over common, common over controls, the store, the search and the
// exchange formats (those two over the store), controls over
// desktop (the platform's user-interface services), controls, the store, the search and desktop
// over data and platform, all of them over errors. The modules never include each
// other; errors include nothing of ours.
const QHash<QString, QStringList> &allowedIncludes()
{
    static const QStringList errors = {QStringLiteral("errors")};
    static const QStringList base = errors + QStringList{QStringLiteral("data"), QStringLiteral("platform")};
    static const QStringList belowControls = base + QStringList{QStringLiteral("desktop")};
    static const QStringList belowCommon =
        belowControls
        + QStringList{QStringLiteral("controls"), QStringLiteral("store"), QStringLiteral("search"), QStringLiteral("exchange")};
    static const QStringList belowModules = belowCommon + QStringList{QStringLiteral("common")};
    static const QStringList modules = {QStringLiteral("contacts"), QStringLiteral("work"), QStringLiteral("memos"),
                                        QStringLiteral("reminders"), QStringLiteral("backup"),
                                        QStringLiteral("quicksearch"), QStringLiteral("transfer")};
    static const QHash<QString, QStringList> rules = {
        {QStringLiteral("errors"), {}},
        {QStringLiteral("data"), errors},
        {QStringLiteral("platform"), errors},
        {QStringLiteral("desktop"), errors + QStringList{QStringLiteral("platform")}},
        {QStringLiteral("controls"), belowControls},
        {QStringLiteral("store"), base},
        {QStringLiteral("search"), base + QStringList{QStringLiteral("store")}},
        {QStringLiteral("exchange"), base + QStringList{QStringLiteral("store")}},
        {QStringLiteral("common"), belowCommon},
        {QStringLiteral("contacts"), belowModules},
        {QStringLiteral("work"), belowModules},
        {QStringLiteral("memos"), belowModules},
        {QStringLiteral("reminders"), belowModules},
        {QStringLiteral("backup"), belowModules},
        {QStringLiteral("quicksearch"), belowModules},
        {QStringLiteral("transfer"), belowModules},
        {QStringLiteral("app"), belowModules + modules},
    };
    return rules;
}

// The folders that know no widget: what they hold runs without a screen (the search,
// import and export work on them off the user-interface thread).
const QStringList &widgetFreeFolders()
{
    static const QStringList folders = {QStringLiteral("errors"), QStringLiteral("data"), QStringLiteral("store"),
                                        QStringLiteral("search"), QStringLiteral("exchange"), QStringLiteral("platform")};
    return folders;
}

// The C++ sources and headers under `folder`, as paths relative to the root.
QStringList sources(const QString &folder)
{
    QStringList files;
    QDirIterator it(kRoot + QLatin1Char('/') + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(kRoot).relativeFilePath(it.next());
    files.sort();
    return files;
}

struct Line {
    int number;
    QString text; // without a trailing line comment
};

QList<Line> codeLines(const QString &relativePath)
{
    QFile file(kRoot + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(relativePath));
    QList<Line> lines;
    int number = 0;
    while (!file.atEnd()) {
        QString text = QString::fromUtf8(file.readLine());
        ++number;
        const qsizetype comment = text.indexOf(QStringLiteral("//"));
        if (comment >= 0)
            text.truncate(comment);
        lines.append({number, text});
    }
    return lines;
}

// The folders of src/ that hold sources.
QStringList sourceFolders()
{
    QStringList folders;
    for (const QString &folder : QDir(kRoot + QStringLiteral("/src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!sources(QStringLiteral("src/") + folder).isEmpty())
            folders << folder;
    return folders;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT

private slots:
    void includesFollowLayers_data();
    void includesFollowLayers();
    void platformCallsStayInPlatform_data();
    void platformCallsStayInPlatform();
    void widgetFreeFoldersUseNoWidgets();
};

void TestLayers::includesFollowLayers_data()
{
    QTest::addColumn<QString>("folder");
    for (const QString &folder : sourceFolders())
        QTest::newRow(qPrintable(folder)) << folder;
}

// A quoted include names a header of the same folder, or "folder/Header.h" of a folder
// the rules allow; an include that climbs out with ".." would bypass the rules.
void TestLayers::includesFollowLayers()
{
    QFETCH(QString, folder);
    const auto rule = allowedIncludes().constFind(folder);
    QVERIFY2(rule != allowedIncludes().cend(), qPrintable(QStringLiteral("src/%1 has no layering rule").arg(folder)));

    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
    const QStringList layers = allowedIncludes().keys();
    QStringList wrong;
    for (const QString &file : sources(QStringLiteral("src/") + folder)) {
        for (const Line &line : codeLines(file)) {
            const QRegularExpressionMatch match = include.match(line.text);
            if (!match.hasMatch())
                continue;
            const QString target = match.captured(1);
            const QString where = QStringLiteral("%1:%2 includes %3").arg(file).arg(line.number).arg(target);
            if (target.contains(QStringLiteral(".."))) {
                wrong << where;
                continue;
            }
            const QString top = target.section(QLatin1Char('/'), 0, 0);
            if (target.contains(QLatin1Char('/')) && layers.contains(top) && top != folder && !rule->contains(top))
                wrong << where;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestLayers::platformCallsStayInPlatform_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("message boxes") << QStringLiteral("\\bQMessageBox\\b");
    QTest::newRow("file dialogs") << QStringLiteral("\\bQFileDialog\\b");
    QTest::newRow("shell open") << QStringLiteral("\\bQDesktopServices\\b");
    QTest::newRow("system clock")
        << QStringLiteral("\\bQ(Date|Time|DateTime)::current\\w*|\\bcurrent(MSecs|Secs)SinceEpoch\\b|\\bstd::chrono::system_clock\\b");
    QTest::newRow("operating system headers")
        << QStringLiteral("#\\s*include\\s*<(unistd\\.h|fcntl\\.h|signal\\.h|csignal|io\\.h|windows\\.h|poll\\.h|sys/[^>]+)>");
    QTest::newRow("signals, file descriptors, syncing")
        << QStringLiteral("(\\b|::)(signal|sigaction|fsync|fdatasync|isatty|fileno|_isatty|_fileno|dup2?|pipe|socketpair)\\s*\\(");
    QTest::newRow("window manager states") << QStringLiteral("\\bWindowStaysOnTopHint\\b|\\bWindowMinimized\\b");
}

// Outside src/platform and src/desktop, neither the program nor the benchmarks make these calls.
void TestLayers::platformCallsStayInPlatform()
{
    QFETCH(QString, pattern);
    const QRegularExpression call(pattern);
    QVERIFY2(call.isValid(), qPrintable(call.errorString()));

    static const QStringList platformFolders = {QStringLiteral("platform"), QStringLiteral("desktop")};
    QStringList folders = {QStringLiteral("bench")};
    for (const QString &folder : sourceFolders())
        if (!platformFolders.contains(folder))
            folders << QStringLiteral("src/") + folder;
    QStringList wrong;
    for (const QString &folder : folders)
        for (const QString &file : sources(folder))
            for (const Line &line : codeLines(file))
                if (call.match(line.text).hasMatch())
                    wrong << QStringLiteral("%1:%2: %3").arg(file).arg(line.number).arg(line.text.trimmed());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// No widget, widget header or widget library reaches the widget-free folders.
void TestLayers::widgetFreeFoldersUseNoWidgets()
{
    static const QRegularExpression widgets(
        QStringLiteral("#\\s*include\\s*<(QtWidgets/[^>]*|QWidget|QDialog|QApplication|QMessageBox|QLabel|QAbstract\\w*View)>|"
                       "\\bQ(Widget|Dialog|Application)\\b|Qt6?::Widgets"));
    QStringList wrong;
    for (const QString &folder : widgetFreeFolders()) {
        QStringList files = sources(QStringLiteral("src/") + folder);
        if (QFile::exists(kRoot + QStringLiteral("/src/%1/CMakeLists.txt").arg(folder)))
            files << QStringLiteral("src/%1/CMakeLists.txt").arg(folder);
        for (const QString &file : files)
            for (const Line &line : codeLines(file))
                if (widgets.match(line.text).hasMatch())
                    wrong << QStringLiteral("%1:%2: %3").arg(file).arg(line.number).arg(line.text.trimmed());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
