// MemoTextEdit: a long paragraph in pieces, and the pieces' edges kept out of the text.
#include "MemoTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <vector>

namespace controls {

namespace {

// The block format property of a block that continues the paragraph of the block before.
constexpr int kContinuesProperty = QTextFormat::UserProperty + 1;

bool continues(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kContinuesProperty);
}

// What the text engine takes as the end of a paragraph when text is inserted.
bool endsParagraph(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

// Where a piece of `text` that starts at `from` ends: at most kPieceLength characters on,
// where a line may break (so the piece's early line end falls where wrapping could have
// put one), else right there, never inside a surrogate pair.
qsizetype pieceEnd(const QString &text, qsizetype from)
{
    const qsizetype limit = from + MemoTextEdit::kPieceLength;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text.constData() + from, limit - from);
    lines.setPosition(int(limit - from));
    const qsizetype opportunity = from + lines.toPreviousBoundary();
    if (opportunity > limit - MemoTextEdit::kPieceLength / 10)
        return opportunity;
    return text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
}

// Where `text` is cut into pieces: inside every paragraph longer than kPieceLength.
std::vector<qsizetype> pieceEnds(const QString &text)
{
    std::vector<qsizetype> ends;
    if (text.size() <= MemoTextEdit::kPieceLength)
        return ends;
    qsizetype paragraphStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !endsParagraph(text.at(i)))
            continue;
        for (qsizetype from = paragraphStart; i - from > MemoTextEdit::kPieceLength;)
            ends.push_back(from = pieceEnd(text, from));
        paragraphStart = i + 1;
    }
    return ends;
}

void setContinues(QTextCursor &cursor, bool on)
{
    QTextBlockFormat format = cursor.blockFormat();
    if (format.boolProperty(kContinuesProperty) == on)
        return;
    if (on)
        format.setProperty(kContinuesProperty, true);
    else
        format.clearProperty(kContinuesProperty);
    cursor.setBlockFormat(format);
}

// Inserts `text` as insertText() does; the blocks its line breaks open start paragraphs
// of their own (insertText() gives them the format of the block they were split from).
void insertParagraphs(QTextCursor &cursor, const QString &text)
{
    const int first = cursor.blockNumber();
    cursor.insertText(text);
    for (QTextCursor opened = cursor; opened.blockNumber() > first;) {
        setContinues(opened, false);
        opened.movePosition(QTextCursor::PreviousBlock);
    }
}

// Inserts `text` at the cursor, cut into pieces at `ends` (pieceEnds()).
void insertInPieces(QTextCursor &cursor, const QString &text, const std::vector<qsizetype> &ends)
{
    qsizetype from = 0;
    for (const qsizetype end : ends) {
        insertParagraphs(cursor, text.sliced(from, end - from));
        cursor.insertBlock();
        setContinues(cursor, true);
        from = end;
    }
    insertParagraphs(cursor, text.sliced(from));
}

} // namespace

MemoTextEdit::MemoTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

void MemoTextEdit::setMemoText(const QString &text)
{
    const std::vector<qsizetype> ends = pieceEnds(text);
    if (ends.empty()) {
        setPlainText(text);
        return;
    }
    {
        const QSignalBlocker quiet(this); // one textChanged() for the whole text, as setPlainText() sends
        setPlainText(QString());
        QTextDocument *doc = document();
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        insertInPieces(cursor, text, ends);
        cursor.endEditBlock();
        doc->setUndoRedoEnabled(undo);
        moveCursor(QTextCursor::Start);
    }
    emit textChanged();
}

QString MemoTextEdit::memoText() const
{
    return joinedText(0, document()->characterCount() - 1);
}

QString MemoTextEdit::joinedText(int from, int to) const
{
    const QString plain = document()->toPlainText(); // one character for each position
    QString joined;
    int copied = from;
    for (QTextBlock block = document()->findBlock(from).next(); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (!continues(block))
            continue;
        const int edge = block.position() - 1; // the break before the piece
        if (joined.isEmpty())
            joined.reserve(to - from);
        joined += QStringView(plain).sliced(copied, edge - copied);
        copied = edge + 1;
    }
    if (copied == from)
        return plain.sliced(from, to - from);
    joined += QStringView(plain).sliced(copied, to - copied);
    return joined;
}

void MemoTextEdit::keyPressEvent(QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    const bool editing = !isReadOnly() && !cursor.hasSelection();
    // At a piece's edge the character beside the cursor lies in the next block over.
    // (Backspace as the text control itself takes it; it has no standard key on every system.)
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (editing && backspace && cursor.atBlockStart() && continues(cursor.block())) {
        while (cursor.atBlockStart() && continues(cursor.block()))
            cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.deletePreviousChar();
        setTextCursor(cursor);
        return;
    }
    if (editing && event->matches(QKeySequence::Delete) && cursor.atBlockEnd() && continues(cursor.block().next())) {
        while (cursor.atBlockEnd() && continues(cursor.block().next()))
            cursor.movePosition(QTextCursor::NextCharacter);
        cursor.deleteChar();
        setTextCursor(cursor);
        return;
    }
    const int block = cursor.blockNumber();
    QPlainTextEdit::keyPressEvent(event);
    // Enter opens a paragraph of its own, never a piece of the one it split.
    if (event->matches(QKeySequence::InsertParagraphSeparator) && textCursor().blockNumber() != block) {
        QTextCursor opened = textCursor();
        setContinues(opened, false);
    }
}

QMimeData *MemoTextEdit::createMimeDataFromSelection() const
{
    // Plain text only: the editor's own data would word the pieces as paragraphs.
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(joinedText(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void MemoTextEdit::insertFromMimeData(const QMimeData *source)
{
    const QString text = source->hasText() ? source->text() : QString();
    const std::vector<qsizetype> ends = pieceEnds(text);
    if (isReadOnly() || ends.empty()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertInPieces(cursor, text, ends);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace controls
