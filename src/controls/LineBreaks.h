// Multi-line editors hold every line break as "\n", whatever the stored text used
// ("\r\n" from other programs, a lone "\r"). A text goes back to its field with the
// breaks it came with, so typing one character does not rewrite every line end.
#pragma once

#include <QString>

namespace controls {

// `edited` (as the editor gives it) with the line breaks of `stored`, the text the
// editor was given: the lines before and after the part the user changed keep the
// breaks they had, each other break is written as the stored text's first one ("\n"
// when it has none). An unchanged text comes back exactly as stored.
QString withStoredLineBreaks(const QString &edited, const QString &stored);

} // namespace controls
