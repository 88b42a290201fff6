// As much of a text as a cell, a list item, a tip or the filter's description shows: a
// text longer than kShownTextLength characters is cut there and ends with "…". Laying
// out or measuring a value of several megabytes holds the window for minutes; a prefix
// of this length is wider than any screen.
#pragma once

#include <QString>

namespace controls {

inline constexpr qsizetype kShownTextLength = 1000;

QString shownText(const QString &text);

} // namespace controls
