#include "Schema.h"

#include "DbError.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <sqlcipher/sqlite3.h>

namespace data {

QStringList schemaStatements()
{
    // Declared types tell the program how to read a column: TEXT single-line text,
    // LONGTEXT multi-line text, DATE / DATETIME / TIME stored as ISO 8601 text, YESNO
    // stored 1/0. Every table has an integer key that only grows.
    return {
        QStringLiteral("CREATE TABLE CUSGUP (CUSGUP_ID INTEGER PRIMARY KEY AUTOINCREMENT, CUSGUP_PAR_ID INTEGER, CUSGUP_NAM TEXT)"),
        QStringLiteral("CREATE TABLE CUSHF (CUSHF_CDE INTEGER PRIMARY KEY AUTOINCREMENT, CUSHF_GUP_ID INTEGER, "
                       "CUSHF_NAM TEXT, CUSHF_SEX TEXT, CUSHF_ENG_NAM TEXT, CUSHF_BIR DATE, CUSHF_INC TEXT, CUSHF_DEP TEXT, "
                       "CUSHF_BUSINESS TEXT, CUSHF_E_MAIL TEXT, CUSHF_WEB TEXT, CUSHF_MOB TEXT, CUSHF_INC_TEL TEXT, "
                       "CUSHF_INC_FAX TEXT, CUSHF_INC_HOME TEXT, CUSHF_QQ TEXT, CUSHF_MSN TEXT, CUSHF_PES_ID TEXT, "
                       "CUSHF_ADD TEXT, CUSHF_HOM_ADD TEXT, CUSHF_LIKE LONGTEXT, CUSHF_MEMO LONGTEXT)"),
        QStringLiteral("CREATE TABLE CUSCAL (CUSCAL_ID INTEGER PRIMARY KEY AUTOINCREMENT, CUSCAL_CDE INTEGER, "
                       "CUSCAL_DTE DATE, CUSCAL_TYP TEXT, CUSCAL_NOTE LONGTEXT)"),
        QStringLiteral("CREATE TABLE CUSVST (CUSVST_ID INTEGER PRIMARY KEY AUTOINCREMENT, CUSVST_CDE INTEGER, "
                       "CUSVST_DTE DATE, CUSVST_TME TIME, CUSVST_ME TEXT, CUSVST_HE TEXT, CUSVST_NOTE LONGTEXT)"),
        QStringLiteral("CREATE TABLE CUSFLE (CUSFLE_ID INTEGER PRIMARY KEY AUTOINCREMENT, CUSFLE_CDE INTEGER, CUSFLE_FILE_NAM TEXT)"),
        QStringLiteral("CREATE TABLE WRKHF (WRKHF_ID INTEGER PRIMARY KEY AUTOINCREMENT, WRKHF_ITEM TEXT, "
                       "WRKHF_CMP YESNO DEFAULT 0, WRKHF_STA_DTE DATE, WRKHF_END_DTE DATE, WRKHF_IMP TEXT, WRKHF_TIME TEXT, "
                       "WRKHF_MEMO LONGTEXT, WRKHF_NOTE YESNO DEFAULT 0, WRKHF_NOTE_DTE DATETIME)"),
        QStringLiteral("CREATE TABLE WRKFLE (WRKFLE_ID INTEGER PRIMARY KEY AUTOINCREMENT, WRKFLE_CDE INTEGER, "
                       "WRKFLE_FILE_NAM TEXT, WRKFLE_INP_DTE DATETIME)"),
        QStringLiteral("CREATE TABLE NTEGUP (NTEGUP_ID INTEGER PRIMARY KEY AUTOINCREMENT, NTEGUP_PAR_ID INTEGER, NTEGUP_NAM TEXT)"),
        QStringLiteral("CREATE TABLE NTE (NTE_ID INTEGER PRIMARY KEY AUTOINCREMENT, NTE_GUP_ID INTEGER, NTE_TITLE TEXT, "
                       "NTE_MEMO LONGTEXT, NTE_NOT YESNO DEFAULT 0, NTE_NOT_DTE DATETIME, NTE_INP_DTE DATE)"),
        QStringLiteral("CREATE INDEX CUSGUP_PAR_ID_IDX ON CUSGUP (CUSGUP_PAR_ID)"),
        QStringLiteral("CREATE INDEX CUSHF_GUP_ID_IDX ON CUSHF (CUSHF_GUP_ID)"),
        QStringLiteral("CREATE INDEX CUSCAL_CDE_IDX ON CUSCAL (CUSCAL_CDE)"),
        QStringLiteral("CREATE INDEX CUSVST_CDE_IDX ON CUSVST (CUSVST_CDE)"),
        QStringLiteral("CREATE INDEX CUSFLE_CDE_IDX ON CUSFLE (CUSFLE_CDE)"),
        QStringLiteral("CREATE INDEX WRKFLE_CDE_IDX ON WRKFLE (WRKFLE_CDE)"),
        QStringLiteral("CREATE INDEX WRKHF_NOTE_DTE_IDX ON WRKHF (WRKHF_NOTE_DTE)"),
        QStringLiteral("CREATE INDEX NTEGUP_PAR_ID_IDX ON NTEGUP (NTEGUP_PAR_ID)"),
        QStringLiteral("CREATE INDEX NTE_GUP_ID_IDX ON NTE (NTE_GUP_ID)"),
        QStringLiteral("CREATE INDEX NTE_NOT_DTE_IDX ON NTE (NTE_NOT_DTE)"),
        // Reminders: tasks with their reminder on and not yet completed, and memos with
        // their reminder on, under one set of column names.
        QStringLiteral("CREATE VIEW NOTE_VIEW AS "
                       "SELECT '工作安排' AS TYP, WRKHF_ITEM AS NTE_TITLE, WRKHF_NOTE_DTE AS NTE_NOT_DTE, WRKHF_ID AS NTE_ID "
                       "FROM WRKHF WHERE WRKHF_NOTE<>0 AND IFNULL(WRKHF_CMP,0)=0 "
                       "UNION ALL "
                       "SELECT '备忘录' AS TYP, NTE_TITLE, NTE_NOT_DTE, NTE_ID FROM NTE WHERE NTE_NOT<>0"),
        // Group id 1 is the root, which no row has: stored groups start at 2.
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('CUSGUP', 1)"),
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('NTEGUP', 1)"),
    };
}

QStringList missingProgramTables(sqlite3 *db)
{
    static const QRegularExpression created(QStringLiteral(R"(^CREATE (?:TABLE|VIEW) (\w+))"));
    QStringList missing;
    for (const QString &statement : schemaStatements()) {
        const QRegularExpressionMatch m = created.match(statement);
        if (!m.hasMatch())
            continue;
        Statement lookup(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name=?"));
        lookup.bind(1, m.captured(1));
        if (!lookup.step())
            missing << m.captured(1);
    }
    return missing;
}

namespace {

// The column names of table or view `name` in `db`, in order.
QStringList columnsOf(sqlite3 *db, const QString &name)
{
    // `name` is one of the schema's own identifiers, never input.
    Statement info(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
    QStringList columns;
    while (info.step())
        columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.handle(), 1)));
    return columns;
}

} // namespace

QStringList missingProgramColumns(sqlite3 *db)
{
    // The program's own schema, built in memory, says which columns it reads.
    sqlite3 *reference = nullptr;
    if (sqlite3_open_v2(":memory:", &reference, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString message = reference ? engineMessage(reference) : QStringLiteral("out of memory");
        sqlite3_close(reference);
        throw DbError(message);
    }
    struct Closer {
        sqlite3 *db;
        ~Closer() { sqlite3_close(db); }
    } closer{reference};
    static const QRegularExpression created(QStringLiteral(R"(^CREATE (?:TABLE|VIEW) (\w+))"));
    QStringList names;
    for (const QString &statement : schemaStatements()) {
        Statement(reference, statement).step();
        if (const QRegularExpressionMatch m = created.match(statement); m.hasMatch())
            names << m.captured(1);
    }
    QStringList missing;
    for (const QString &name : names) {
        const QStringList present = columnsOf(db, name);
        for (const QString &column : columnsOf(reference, name))
            if (!present.contains(column, Qt::CaseInsensitive))
                missing << name + QLatin1Char('.') + column;
    }
    return missing;
}

void createDatabaseFile(const QString &path, const QString &password)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("文件“%1”已经存在，不会覆盖它。").arg(path));
    // Built under a temporary name beside the target, then renamed: a failure at any
    // step leaves no half-made database under the real name.
    const QString temp = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    sqlite3 *db = nullptr;
    auto cleanUp = [&] {
        if (db)
            sqlite3_close(db);
        db = nullptr;
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    try {
        const int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(db ? engineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc)));
        const QByteArray key = password.toUtf8();
        if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
            throw DbError(engineMessage(db));
        auto exec = [&](const QString &sql) {
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw DbError(engineMessage(db));
        };
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("BEGIN"));
        for (const QString &statement : schemaStatements())
            exec(statement);
        exec(QStringLiteral("COMMIT"));
        if (sqlite3_close(db) != SQLITE_OK)
            throw DbError(engineMessage(db));
        db = nullptr;
        if (!QFile::rename(temp, path))
            throw DbError(QStringLiteral("不能创建文件“%1”（它已存在，或者文件夹不可写）。").arg(path));
    } catch (const DbError &e) {
        cleanUp();
        throw DbError(QStringLiteral("创建数据库文件“%1”失败：%2").arg(path, e.message()));
    }
}

} // namespace data
