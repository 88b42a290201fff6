#include "ShownText.h"

namespace controls {

QString shownText(const QString &text)
{
    if (text.size() <= kShownTextLength)
        return text; // shared, not copied
    qsizetype cut = kShownTextLength;
    if (text.at(cut - 1).isHighSurrogate()) // never half a character
        --cut;
    return text.first(cut) + QChar(0x2026);
}

} // namespace controls
