#include "Statement.h"

#include "DbError.h"
#include "JetFunctions.h"

#include <sqlcipher/sqlite3.h>

namespace data {

QString engineMessage(sqlite3 *db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no connection");
}

Statement::Statement(sqlite3 *db, const QString &sql) : db_(db)
{
    if (!db_)
        throw DbError(QStringLiteral("数据库连接没有打开。"));
    if (sql.contains(QChar(0))) // the engine would read the text only up to it
        throw DbError(QStringLiteral("SQL 文本中含有空字符（NUL），不能执行。"));
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, &tail);
    if (rc != SQLITE_OK)
        fail(rc);
    if (!stmt_)
        throw DbError(QStringLiteral("SQL 语句为空。"));
    const QByteArray rest = QByteArray(tail, int(utf8.constData() + utf8.size() - tail)).trimmed();
    if (!rest.isEmpty() && rest != ";") {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DbError(QStringLiteral("SQL 文本只能包含一条语句：") + QString::fromUtf8(rest.left(80)));
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::fail(int rc) const
{
    QString msg = engineMessage(db_);
    if (msg.isEmpty())
        msg = QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(msg);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(stmt_);
}

void Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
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
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Text goes in exactly as given; dates and times in their stored form.
            const QByteArray t = (value.typeId() == QMetaType::QString ? value.toString()
                                                                       : storedParameterText(value)).toUtf8();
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
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        auto it = params.constFind(name);
        if (it == params.constEnd()) {
            // Names match without regard to case, as the program's parameters always did.
            for (it = params.constBegin(); it != params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
        }
        if (it == params.constEnd())
            throw DbError(QStringLiteral("参数 %1 没有值。").arg(raw ? QString::fromUtf8(raw) : QString::number(i)));
        // A named parameter (:DTE) given as text in the program's date-time pattern
        // stands for the stored moment of that second.
        const QVariant &value = it.value();
        bind(i, value.typeId() == QMetaType::QString ? QVariant(storedParameterText(value)) : value);
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

} // namespace data
