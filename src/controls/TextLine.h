// The single-line editor of the bound text editors and the grids' text cells. It has no
// length limit (a plain line edit cuts a text at 32,767 characters, and what it then hands
// back loses the rest). A line lays its whole text out on every change; a text longer
// than kLongestLine characters, which would hold the window for seconds, is shown as its
// start (shownText), read-only, and wholeText() gives it back whole.
#pragma once

#include <QLineEdit>

namespace controls {

class TextLine final : public QLineEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kLongestLine = 100'000;

    explicit TextLine(QWidget *parent = nullptr);

    // Shows `text`; a text too long to edit here makes the line read-only.
    void setWholeText(const QString &text);
    QString wholeText() const;
    // Whether the line shows only the start of its text (and takes no input).
    bool isCut() const { return !cutText_.isNull(); }

private:
    QString cutText_; // the whole text while only its start is shown; null otherwise
};

} // namespace controls
