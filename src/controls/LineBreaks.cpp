#include "LineBreaks.h"

#include <QStringList>
#include <algorithm>

namespace controls {

namespace {

// The lines of `text` and the break after each but the last.
struct Lines {
    QStringList lines;
    QStringList breaks;
};

Lines splitLines(const QString &text)
{
    Lines result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        const qsizetype length = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
        result.lines << text.mid(start, i - start);
        result.breaks << text.mid(i, length);
        i += length - 1;
        start = i + 1;
    }
    result.lines << text.mid(start);
    return result;
}

} // namespace

QString withStoredLineBreaks(const QString &edited, const QString &stored)
{
    if (!stored.contains(u'\r'))
        return edited; // the editor's own breaks already (and no work for a huge text)
    const qsizetype crlf = stored.count(QStringLiteral("\r\n"));
    if (crlf == stored.count(u'\r') && crlf == stored.count(u'\n'))
        return QString(edited).replace(u'\n', QStringLiteral("\r\n")); // every break CR LF
    const Lines before = splitLines(stored);
    const QStringList after = edited.split(u'\n');
    const qsizetype n = before.lines.size(), m = after.size();
    qsizetype same = 0; // leading lines left as they were
    while (same < std::min(n, m) && before.lines[same] == after[same])
        ++same;
    qsizetype sameAtEnd = 0; // trailing lines left as they were, after those
    while (sameAtEnd < std::min(n, m) - same && before.lines[n - 1 - sameAtEnd] == after[m - 1 - sameAtEnd])
        ++sameAtEnd;
    QString result = after[0];
    for (qsizetype i = 1; i < m; ++i) {
        QString lineBreak = before.breaks[0];
        if (i - 1 < same && i - 1 < n - 1)
            lineBreak = before.breaks[i - 1]; // after a leading line
        else if (i >= m - sameAtEnd && i - m + n - 1 >= 0)
            lineBreak = before.breaks[i - m + n - 1]; // before a trailing line
        result += lineBreak + after[i];
    }
    return result;
}

} // namespace controls
