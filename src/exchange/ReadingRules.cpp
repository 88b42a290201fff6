/*
 * Shared helpers for the exchange readers and writers: a capped problem list, a group path escaped
 * into one string and split back, and the error thrown when work is cancelled.
 */
#include "ReadingRules.h"

#include "errors/Error.h"

namespace exchange {

void addProblem(std::vector<Problem> &problems, qint64 line, const QString &what)
{
    // Problems 1 to kMostProblems are kept as given, the next one becomes the summing-up entry,
    // and later ones are dropped, so the list holds at most kMostProblems + 1.
    if (problems.size() < kMostProblems)
        problems.push_back({line, what});
    else if (problems.size() == kMostProblems)
        problems.push_back({line, QStringLiteral("还有更多无法读取的内容，不再一一列出。")});
}

QString joinGroupPath(const QStringList &path)
{
    QStringList escaped;
    for (QString part : path)
        escaped << part.replace(u'\\', QStringLiteral("\\\\")).replace(u'/', QStringLiteral("\\/"));
    return escaped.join(u'/');
}

QStringList splitGroupPath(const QString &text)
{
    QStringList path;
    QString part;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash takes the next character literally, so "a\/b" stays one name; a lone final
        // backslash is kept as text, and blank parts are dropped.
        if (text[i] == u'\\' && i + 1 < text.size())
            part += text[++i];
        else if (text[i] == u'/') {
            if (!part.trimmed().isEmpty())
                path << part.trimmed();
            part.clear();
        } else {
            part += text[i];
        }
    }
    if (!part.trimmed().isEmpty())
        path << part.trimmed();
    return path;
}

void throwCancelled()
{
    throw errors::Error(errors::ErrorContext{errors::ErrorKind::Cancelled, errors::Operation::None, {}, {}, 0, {}, {},
                                             QStringLiteral("已取消，什么也没有改动。")});
}

} // namespace exchange
