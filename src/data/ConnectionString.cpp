/*
 * Builds the connection string by joining fixed pieces around a native-separator path, and parses
 * such text back into a map of lower-cased keys from which the data source and password are taken.
 * The folder is trimmed first, so the path has exactly one separator before the file name unless
 * the folder is a root. Parsing is one left-to-right scan that checks no key against a known list,
 * so every setting the builder writes comes back from the parse.
 */
#include "ConnectionString.h"

#include "DbError.h"

#include <QDir>

namespace data {

// The folder as the connection string carries it: without a trailing separator,
// except a drive or file-system root, which keeps its own (and so the path gets two
// separators in a row, which the file system accepts).
static QString folderText(const QString &folder)
{
    QString base = QDir::toNativeSeparators(folder);
    // Example: "/data/" loses its trailing slash and becomes "/data", while "/" is a root and
    // keeps its own.
    if (base.endsWith(QDir::separator()) && !QDir(folder).isRoot())
        base.chop(1);
    return base;
}

QString databasePathIn(const QString &folder)
{
    return folderText(folder) + QDir::separator() + QLatin1String(kDatabaseFileName);
}

QString buildConnectionString(const QString &folder)
{
    return connectionStringForFile(databasePathIn(folder));
}

QString connectionStringForFile(const QString &path)
{
    // The pieces are joined with nothing added between them, so each piece carries its own
    // semicolons. The path is not quoted: the parser reads the data source up to the first
    // semicolon after it.
    const QString texts[] = {
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source="),
        QDir::toNativeSeparators(path) + QLatin1Char(';'),
        QStringLiteral("Mode=Share Deny None;Extended Properties=\"\";"),
        QStringLiteral("Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"),
        QStringLiteral("Jet OLEDB:Database Password=\"") + QLatin1String(kDatabasePassword) + QStringLiteral("\";"),
        QStringLiteral("Jet OLEDB:Engine Type=5;Jet OLEDB:"),
        QStringLiteral("Database Locking Mode=1;Jet OLEDB:"),
        QStringLiteral("Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"),
        QStringLiteral("Jet OLEDB:New Database Password=\"\";"),
        QStringLiteral("Jet OLEDB:Create System Database=False;"),
        QStringLiteral("Jet OLEDB:Encrypt Database=False;"),
        QStringLiteral("Jet OLEDB:Don't Copy Locale on Compact=False;"),
        QStringLiteral("Jet OLEDB:Compact Without Replica Repair=False;"),
        QStringLiteral("Jet OLEDB:SFP=False"),
    };
    QString result;
    for (const QString &t : texts)
        result += t;
    return result;
}

ConnectionSettings parseConnectionString(const QString &text)
{
    ConnectionSettings settings;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Trailing text with no '=' has no key and ends the scan.
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        // Keys are lowered, so they match whatever their case; a key given twice keeps its later
        // value in the map.
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        QString value;
        i = eq + 1;
        // Example: Extended Properties="" opens at the first quote and closes at the second,
        // because the next character is ';', so the value is empty; Password="a""b" gives a"b.
        if (i < n && text.at(i) == QLatin1Char('"')) {
            // A quoted value runs to the next lone quote; "" inside stands for one quote.
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            // Anything between the closing quote and the next ';' is skipped.
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
            // Unquoted values are trimmed, but quoted ones are kept exactly as written.
            value = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        // An empty key, as in "=x", is dropped.
        if (!key.isEmpty())
            settings.all.insert(key, value);
    }
    settings.dataSource = settings.all.value(QStringLiteral("data source"));
    settings.password = settings.all.value(QStringLiteral("jet oledb:database password"));
    // Only the data source is required. A missing password leaves it empty, and Connection::open
    // then skips keying the handle.
    if (settings.dataSource.isEmpty())
        throw DbError(QStringLiteral("连接字符串中没有数据源（Data Source）。"));
    return settings;
}

} // namespace data
