#include "Schema.h"

#include "DbError.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <memory>
#include <sqlcipher/sqlite3.h>
#include <vector>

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

// Closes an engine handle that goes out of scope.
struct HandleCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using OwnedHandle = std::unique_ptr<sqlite3, HandleCloser>;

// The program's own schema, built by schemaStatements() in a database in memory.
OwnedHandle referenceSchema()
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    OwnedHandle reference(db);
    if (rc != SQLITE_OK)
        throw DbError(db ? engineFailure(db) : engineFailure(rc));
    for (const QString &statement : schemaStatements())
        Statement(db, statement).step();
    return reference;
}

// The engine treats identifiers alike whatever the case of their ASCII letters (and
// only of those).
QString identifierKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key)
        if (c.unicode() < 128)
            c = c.toLower();
    return key;
}

// A name, type or piece of a definition as the messages show it: quoted, on one line,
// cut short when long (a hostile file's names can be anything).
QString quoted(const QString &text)
{
    const int kLongest = 60;
    QString shown = text.simplified();
    if (shown.size() > kLongest)
        shown = shown.left(kLongest) + QStringLiteral("…");
    return QStringLiteral("“%1”").arg(shown);
}

enum class Kind { Table, VirtualTable, Index, View, Trigger, Unknown };

QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Table: return QStringLiteral("数据表");
    case Kind::VirtualTable: return QStringLiteral("虚拟表");
    case Kind::Index: return QStringLiteral("索引");
    case Kind::View: return QStringLiteral("视图");
    case Kind::Trigger: return QStringLiteral("触发器");
    case Kind::Unknown: break;
    }
    return QStringLiteral("未知对象");
}

// One entry of a file's schema table.
struct SchemaObject {
    QString type;  // the type column: table, index, view or trigger
    QString name;
    QString table; // the table an index or trigger belongs to, as the entry says
    QString sql;   // the definition the engine builds the object from; empty for an
                   // index the engine made for a constraint

    // What the engine makes of the entry: the kind its definition creates, which the
    // type column stored beside it must agree with.
    Kind kind() const
    {
        if (sql.isEmpty())
            return type == QLatin1String("index") ? Kind::Index : Kind::Unknown;
        static const QRegularExpression created(
            QStringLiteral(R"(^CREATE\s+(?:UNIQUE\s+)?(TABLE|VIRTUAL\s+TABLE|INDEX|VIEW|TRIGGER)\b)"),
            QRegularExpression::CaseInsensitiveOption);
        const QString what = created.match(sql).captured(1).simplified().toUpper();
        const struct {
            const char *what;
            const char *type;
            Kind kind;
        } kinds[] = {{"TABLE", "table", Kind::Table}, {"VIRTUAL TABLE", "table", Kind::VirtualTable},
                     {"INDEX", "index", Kind::Index}, {"VIEW", "view", Kind::View},
                     {"TRIGGER", "trigger", Kind::Trigger}};
        for (const auto &k : kinds)
            if (what == QLatin1String(k.what))
                return type == QLatin1String(k.type) ? k.kind : Kind::Unknown;
        return Kind::Unknown;
    }
};

// Every entry of the schema table of `db`, in the order they were made. Reads the
// entries only: no view is run, no row of a table read.
std::vector<SchemaObject> schemaObjectsOf(sqlite3 *db)
{
    Statement list(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"));
    std::vector<SchemaObject> objects;
    while (list.step())
        objects.push_back({list.text(0), list.text(1), list.text(2), list.text(3)});
    return objects;
}

struct Column {
    QString name;
    QString type;
    bool notNull = false;
    bool hasDefault = false;
    QString defaultValue; // as written in the definition
    bool key = false;
};

// The columns of table `name` in `db`, in order, as the engine built them.
std::vector<Column> columnsOf(sqlite3 *db, const QString &name)
{
    // `name` is one of the schema's own identifiers, never input.
    Statement info(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(name));
    std::vector<Column> columns;
    while (info.step())
        columns.push_back({info.text(1), info.text(2), sqlite3_column_int(info.handle(), 3) != 0,
                           sqlite3_column_type(info.handle(), 4) != SQLITE_NULL, info.text(4),
                           sqlite3_column_int(info.handle(), 5) != 0});
    return columns;
}

// The names of the indexes the engine keeps on table `name` of `db`: those of its
// definition and every other made on it, whatever the schema table's entries say.
QStringList indexesOf(sqlite3 *db, const QString &name)
{
    Statement list(db, QStringLiteral("PRAGMA index_list(\"%1\")").arg(name));
    QStringList indexes;
    while (list.step())
        indexes << list.text(1);
    return indexes;
}

// The first way the program's table `table` differs in `db` from the program's own
// (`reference`) in its columns or the indexes made on it; empty when it does not.
QString tableDifference(sqlite3 *db, sqlite3 *reference, const QString &table)
{
    const std::vector<Column> own = columnsOf(reference, table);
    const std::vector<Column> found = columnsOf(db, table);
    auto find = [&](const std::vector<Column> &columns, const QString &name) -> const Column * {
        for (const Column &c : columns)
            if (identifierKey(c.name) == identifierKey(name))
                return &c;
        return nullptr;
    };
    const QString where = QStringLiteral("数据表%1的列%2").arg(quoted(table));
    for (const Column &expected : own) {
        const Column *actual = find(found, expected.name);
        const QString column = where.arg(quoted(expected.name));
        if (!actual)
            return QStringLiteral("缺少本程序要读的列：%1.%2。").arg(table, expected.name);
        auto typeOf = [](const Column &c) { return c.type.isEmpty() ? QStringLiteral("空的") : quoted(c.type); };
        if (actual->type != expected.type)
            return QStringLiteral("%1的类型是%2，本程序中是%3。").arg(column, typeOf(*actual), typeOf(expected));
        auto yesNo = [](bool yes) { return yes ? QStringLiteral("是") : QStringLiteral("不是"); };
        if (actual->key != expected.key)
            return QStringLiteral("%1%2主键，本程序中%3。").arg(column, yesNo(actual->key), yesNo(expected.key));
        auto nulls = [](const Column &c) { return c.notNull ? QStringLiteral("不允许") : QStringLiteral("允许"); };
        if (actual->notNull != expected.notNull)
            return QStringLiteral("%1%2空值，本程序中%3。").arg(column, nulls(*actual), nulls(expected));
        auto defaultOf = [](const Column &c) {
            return c.hasDefault ? QStringLiteral("默认值是") + quoted(c.defaultValue) : QStringLiteral("没有默认值");
        };
        if (actual->hasDefault != expected.hasDefault || actual->defaultValue != expected.defaultValue)
            return QStringLiteral("%1%2，本程序中%3。").arg(column, defaultOf(*actual), defaultOf(expected));
    }
    for (size_t i = 0; i < found.size(); ++i) {
        if (!find(own, found[i].name))
            return QStringLiteral("数据表%1有本程序没有的列%2。").arg(quoted(table), quoted(found[i].name));
        if (identifierKey(found[i].name) != identifierKey(own[i].name))
            return QStringLiteral("数据表%1的第 %2 列是%3，本程序中是%4。")
                .arg(quoted(table)).arg(i + 1).arg(quoted(found[i].name), quoted(own[i].name));
    }
    const QStringList ownIndexes = indexesOf(reference, table);
    for (const QString &index : indexesOf(db, table)) {
        const bool programs = std::any_of(ownIndexes.begin(), ownIndexes.end(),
                                          [&](const QString &o) { return identifierKey(o) == identifierKey(index); });
        if (!programs)
            return QStringLiteral("数据表%1上有本程序没有建立的索引%2。").arg(quoted(table), quoted(index));
    }
    return {};
}

// Where two definitions part: each from the start of the clause (after the comma or
// parenthesis before the first differing character) on.
QString definitionDifference(const SchemaObject &object, Kind kind, const QString &own)
{
    int same = 0;
    while (same < object.sql.size() && same < own.size() && object.sql[same] == own[same])
        ++same;
    auto from = [same](const QString &text) {
        const qsizetype clause = std::max(text.lastIndexOf(QLatin1Char(','), same - 1), text.lastIndexOf(QLatin1Char('('), same - 1));
        return text.mid(same == 0 ? 0 : clause + 1);
    };
    return QStringLiteral("%1%2的定义与本程序的不同：%3，本程序中是%4。")
        .arg(kindWord(kind), quoted(object.name), quoted(from(object.sql)), quoted(from(own)));
}

// An entry filed in the schema table under `table` (its own name for a table or view)
// that says otherwise.
QString tableEntryDifference(const SchemaObject &object, Kind kind, const QString &table)
{
    return QStringLiteral("%1%2在结构表中记在%3名下，应当记在%4名下。")
        .arg(kindWord(kind), quoted(object.name), quoted(object.table), quoted(table));
}

// The first way the program's object `own` differs in `db` (`found`: the entry of that
// name there, or none); empty when it is the same.
QString objectDifference(sqlite3 *db, sqlite3 *reference, const SchemaObject &own, const SchemaObject *found)
{
    const Kind kind = own.kind();
    if (!found)
        return QStringLiteral("缺少本程序的%1%2。").arg(kindWord(kind), quoted(own.name));
    if (found->kind() != kind)
        return QStringLiteral("其中的%1是%2，本程序中是%3。").arg(quoted(found->name), kindWord(found->kind()), kindWord(kind));
    // The engine drops and renames a table's entries by the table they are filed under.
    if (identifierKey(found->table) != identifierKey(own.table))
        return tableEntryDifference(*found, kind, own.table);
    // Only a table of the program's is asked for its columns and indexes: asking a view
    // would build it, a virtual table would be connected.
    if (kind == Kind::Table)
        if (const QString table = tableDifference(db, reference, own.name); !table.isEmpty())
            return table;
    if (found->sql != own.sql)
        return definitionDifference(*found, kind, own.sql);
    return {};
}

// Why an object that the program's schema does not have cannot stay in a file of the
// program's; empty when it can (a plain table, or an index on one).
QString foreignObject(const SchemaObject &object)
{
    switch (object.kind()) {
    case Kind::Table:
        // The engine's own tables steer it (statistics for its plans).
        if (object.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return QStringLiteral("其中有本程序的数据库没有的引擎表%1。").arg(quoted(object.name));
        if (identifierKey(object.table) != identifierKey(object.name))
            return tableEntryDifference(object, Kind::Table, object.name);
        return {};
    case Kind::Index:
        return {}; // an index on a program table is found with the table
    case Kind::Trigger:
        return QStringLiteral("其中有数据表%1上的触发器%2，本程序的数据库没有触发器。").arg(quoted(object.table), quoted(object.name));
    case Kind::View:
        return QStringLiteral("其中有本程序没有的视图%1。").arg(quoted(object.name));
    case Kind::VirtualTable:
        return QStringLiteral("其中有虚拟表%1，本程序的数据库没有虚拟表。").arg(quoted(object.name));
    case Kind::Unknown:
        break;
    }
    return QStringLiteral("其中有本程序的数据库没有的对象%1（%2）。").arg(quoted(object.name), quoted(object.type));
}

} // namespace

QString schemaDifference(sqlite3 *db)
{
    const OwnedHandle reference = referenceSchema();
    const std::vector<SchemaObject> found = schemaObjectsOf(db);
    QHash<QString, const SchemaObject *> foundByName;
    for (const SchemaObject &object : found)
        foundByName.insert(identifierKey(object.name), &object);
    QSet<QString> ownNames;
    for (const SchemaObject &own : schemaObjectsOf(reference.get())) {
        ownNames.insert(identifierKey(own.name));
        const QString difference = objectDifference(db, reference.get(), own, foundByName.value(identifierKey(own.name)));
        if (!difference.isEmpty())
            return difference;
    }
    for (const SchemaObject &object : found) {
        if (ownNames.contains(identifierKey(object.name)))
            continue;
        if (const QString foreign = foreignObject(object); !foreign.isEmpty())
            return foreign;
    }
    return {};
}

void createDatabaseFile(const QString &path, const QString &password)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("文件“%1”已经存在，不会覆盖它。").arg(path), ErrorKind::Refused);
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
            throw DbError(db ? engineFailure(db) : engineFailure(rc));
        const QByteArray key = password.toUtf8();
        if (sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
            throw DbError(engineFailure(db));
        auto exec = [&](const QString &sql) {
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw DbError(engineFailure(db));
        };
        exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(QStringLiteral("BEGIN"));
        for (const QString &statement : schemaStatements())
            exec(statement);
        exec(QStringLiteral("COMMIT"));
        if (sqlite3_close(db) != SQLITE_OK)
            throw DbError(engineFailure(db));
        db = nullptr;
        if (!QFile::rename(temp, path))
            throw DbError(QStringLiteral("不能创建文件“%1”（它已存在，或者文件夹不可写）。").arg(path));
    } catch (const DbError &e) {
        cleanUp();
        throw DbError(errors::retold(e.context(), QStringLiteral("创建数据库文件“%1”失败：").arg(path)));
    }
}

} // namespace data
