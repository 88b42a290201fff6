/*
 * Maps engine result codes to a reason for the user and an error kind, and wraps one prepared
 * statement whose every engine call is checked. engineFailure builds the ErrorContext that DbError
 * carries, preferring the handle's extended code and message over a bare result code. A Statement
 * is prepared once in its constructor, bound by index or by name, stepped row by row, and reset to
 * run again; the destructor finalises it.
 */
#include "Statement.h"

#include "DbError.h"
#include "JetFunctions.h"

#include <sqlcipher/sqlite3.h>

namespace data {

QString engineCodeMeaning(int code)
{
    // Extended codes that mean more than their primary code.
    switch (code) {
    case SQLITE_IOERR_NOMEM:
        return engineCodeMeaning(SQLITE_NOMEM);
    case SQLITE_CANTOPEN_ISDIR:
        return QStringLiteral("这是一个文件夹，不是数据库文件。");
    case SQLITE_READONLY_DBMOVED:
        return QStringLiteral("数据库文件在打开之后被移走或删除了，不能再写入。");
    default:
        break;
    }
    // The low byte of any extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff = 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已经损坏；请用 BAK 文件夹中的备份还原。");
    case SQLITE_NOTADB:
        return QStringLiteral("密码不正确，或者它不是本程序的数据库文件（也可能已经损坏）。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满；请腾出磁盘空间后再试。");
    case SQLITE_READONLY:
        return QStringLiteral("文件或者它所在的文件夹是只读的，不能写入。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件：它或者它所在的文件夹不存在，或者没有读写的权限。");
    case SQLITE_PERM:
        return QStringLiteral("没有访问文件的权限。");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。");
    case SQLITE_BUSY:
        return QStringLiteral("数据库正被另一个程序使用；请稍后再试。");
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被占用；请稍后再试。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。");
    case SQLITE_TOOBIG:
        return QStringLiteral("内容太长，超出了数据库能保存的大小。");
    case SQLITE_NOLFS:
        return QStringLiteral("文件太大，这个系统不支持。");
    // Codes about the statement itself get no words of their own, so engineFailure uses the engine
    // text alone as the reason.
    default:
        return {};
    }
}

ErrorKind engineErrorKind(int code)
{
    switch (code) {
    case SQLITE_CANTOPEN_ISDIR: // a folder where the file should be: no database there
        return ErrorKind::Missing;
    case SQLITE_IOERR_NOMEM:
        return ErrorKind::Other;
    default:
        break;
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorKind::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ErrorKind::Damaged;
    case SQLITE_CANTOPEN:
        return ErrorKind::Missing;
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return ErrorKind::Refused;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ErrorKind::ReadOnly;
    case SQLITE_FULL:
        return ErrorKind::DiskFull;
    case SQLITE_INTERRUPT:
        return ErrorKind::Cancelled;
    default:
        return ErrorKind::Other;
    }
}

ErrorContext engineFailure(int code, const QString &engineText)
{
    const QString meaning = engineCodeMeaning(code);
    // Example: SQLITE_FULL with the engine text "database or disk is full" gives the disk-full
    // sentence followed by that text in parentheses, while a syntax error's reason is only the
    // engine text.
    return {.kind = engineErrorKind(code),
            .engineCode = code,
            .engineMessage = engineText,
            .reason = meaning.isEmpty() ? engineText : meaning + QLatin1Char('(') + engineText + QLatin1Char(')')};
}

ErrorContext engineFailure(int code)
{
    // sqlite3_errstr gives the engine's generic text for a code, not tied to any handle.
    return engineFailure(code, QString::fromUtf8(sqlite3_errstr(code)));
}

ErrorContext engineFailure(sqlite3 *db)
{
    // The engine leaves no handle only when it had no memory for one.
    if (!db)
        return engineFailure(SQLITE_NOMEM);
    // The extended code keeps details that the primary code loses, such as an open failure on a
    // folder.
    return engineFailure(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

QString engineCodeMessage(int code)
{
    return engineFailure(code).reason;
}

QString engineMessage(sqlite3 *db)
{
    return engineFailure(db).reason;
}

Statement::Statement(sqlite3 *db, const QString &sql) : db_(db)
{
    if (!db_)
        throw DbError(QStringLiteral("数据库连接没有打开。"));
    if (sql.contains(QChar(0))) // the engine would read the text only up to it
        throw DbError(QStringLiteral("SQL 文本中含有空字符（NUL），不能执行。"), ErrorKind::Refused);
    // The engine gets the UTF-8 bytes with their length, so it does not look for a terminator.
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, &tail);
    if (rc != SQLITE_OK)
        fail(rc);
    // A text that is empty, white space or comments only prepares without error but yields no
    // statement.
    if (!stmt_)
        throw DbError(QStringLiteral("SQL 语句为空。"));
    // tail points just past the first statement; what remains, trimmed, must be nothing or a
    // single ';', so "SELECT 1; DROP TABLE t" is refused and its second statement never runs.
    const QByteArray rest = QByteArray(tail, int(utf8.constData() + utf8.size() - tail)).trimmed();
    if (!rest.isEmpty() && rest != ";") {
        // The statement is finalised here because the destructor does not run for a constructor
        // that throws.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DbError(QStringLiteral("SQL 文本只能包含一条语句：") + QString::fromUtf8(rest.left(80)), ErrorKind::Refused);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::fail(int rc) const
{
    // The handle's own error is preferred for its extended code and message; when the handle
    // reports none, the bare result code is worded instead.
    throw DbError(sqlite3_errcode(db_) == SQLITE_OK ? engineFailure(rc) : engineFailure(db_));
}

QString Statement::text(int column) const
{
    // The text is fetched before its length, so sqlite3_column_bytes counts the bytes of that
    // UTF-8 form; a null cell gives a null pointer and so a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    // An invalid or null variant binds SQL NULL, whatever its type.
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            // Yes/no is stored as the integer 1 or 0.
            rc = sqlite3_bind_int64(stmt_, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
        case QMetaType::Short: case QMetaType::UShort:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // SQLITE_TRANSIENT makes the engine copy the bytes, since the local array is gone once
            // this block ends.
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Text goes in exactly as given; dates and times in their stored form.
            const QByteArray t = storedParameterText(value).toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindNamed(const Params &params)
{
    const int count = sqlite3_bind_parameter_count(stmt_);
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt_, i);
        // The engine reports a name with its prefix, as ":DTE"; skipping the first character gives
        // the key "DTE". A nameless '?' has no name and is looked up under an empty key.
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        auto it = params.constFind(name);
        if (it == params.constEnd()) {
            // A name in other letter case still binds (:dte takes the value given as "DTE"),
            // so the code that fills a query need not copy its SQL's spelling.
            for (it = params.constBegin(); it != params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
        }
        // With no entry in any letter case the statement cannot run; the message names the
        // parameter as written, or gives its position when it has no name.
        if (it == params.constEnd())
            throw DbError(QStringLiteral("参数 %1 没有值。").arg(raw ? QString::fromUtf8(raw) : QString::number(i)));
        bind(i, it.value());
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any other result, such as SQLITE_BUSY or a constraint failure, throws; fail never returns.
    fail(rc);
}

void Statement::reset()
{
    // Bindings are cleared too, so a rerun must bind every parameter anew and none keeps a value
    // from the last run.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

} // namespace data
