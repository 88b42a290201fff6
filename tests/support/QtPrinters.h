// Lets GoogleTest print Qt values readably in failure messages.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

// Long texts are cut, so a failure message stays readable.
inline std::string printable(const QString &s)
{
    return s.size() <= 120 ? s.toStdString() : s.left(120).toStdString() + "...(" + std::to_string(s.size()) + " chars)";
}
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << printable(s) << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? " | " : "") << printable(l[i]);
    *os << ']';
}
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isValid() ? v.typeName() : "invalid") << '(' << printable(v.toString()) << ')';
}
