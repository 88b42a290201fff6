// A text of a given length without a line break, as a pasted log or a runaway import
// leaves in a field: words, Chinese and digits repeated.
#pragma once

#include <QString>

namespace testing_support {

inline QString longParagraph(qsizetype length, const QString &words = QStringLiteral("客户备注 note 12 "))
{
    QString text;
    text.reserve(length + words.size());
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

} // namespace testing_support
