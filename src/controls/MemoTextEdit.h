// The plain-text editor of the memo editors and memo cells. The text engine lays a
// paragraph out whole, every time the width changes, and for one of several megabytes
// that takes minutes; so a paragraph longer than kPieceLength characters is held as
// pieces, each after the first a block of its own marked as continuing the one before
// (it starts on a new line, where a wrapped line could have ended). The pieces are the
// editor's own: memoText(), copying and dragging join them again, Enter and a paste
// start real paragraphs, and Backspace or Delete at a piece's edge takes the character
// beyond it. Undo restores the marks with the blocks.
#pragma once

#include <QPlainTextEdit>

namespace controls {

class MemoTextEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kPieceLength = 10'000;

    explicit MemoTextEdit(QWidget *parent = nullptr);

    // Shows `text` as setPlainText() does (cursor at the start, no undo history), with
    // a long paragraph in pieces; textChanged() is sent once.
    void setMemoText(const QString &text);
    // The text as toPlainText() gives it, the pieces joined.
    QString memoText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // The text between two document positions, as toPlainText() gives it, without the
    // breaks between pieces.
    QString joinedText(int from, int to) const;
};

} // namespace controls
