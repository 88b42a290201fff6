/*
 * Keeps a text longer than kLongestLine aside while the line shows only its shortened start;
 * shorter texts live in the line edit itself.
 */
#include "TextLine.h"

#include "ShownText.h"

#include <limits>

namespace controls {

TextLine::TextLine(QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max());
}

void TextLine::setWholeText(const QString &text)
{
    const bool cut = text.size() > kLongestLine;
    // Null, not just empty, when uncut, because isCut() tests isNull().
    cutText_ = cut ? text : QString();
    setText(cut ? shownText(text) : text);
    if (cut)
        setReadOnly(true);
}

QString TextLine::wholeText() const
{
    return isCut() ? cutText_ : text();
}

} // namespace controls
