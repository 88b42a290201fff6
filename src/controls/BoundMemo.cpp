// BoundMemo: every change of the text is the user's except while the field is shown.
#include "BoundMemo.h"

#include "LineBreaks.h"

namespace controls {

BoundMemo::BoundMemo(QWidget *parent)
    : BoundEditor(parent), edit_(new MemoTextEdit(this))
{
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->setTabChangesFocus(true);
    addPart(edit_, true);
    // Showing the field also emits textChanged; userEdited ignores those signals while refresh
    // runs, so only the user's changes put the dataset into editing.
    connect(edit_, &QPlainTextEdit::textChanged, this, &BoundMemo::userEdited);
}

QString BoundMemo::text() const
{
    return edit_->memoText();
}

void BoundMemo::showValue()
{
    edit_->setMemoText(link().text());
}

std::optional<QVariant> BoundMemo::pendingValue(QString &)
{
    // The typed text goes through withStoredLineBreaks together with the field's stored text, and
    // an empty result is stored as null.
    return textOrNull(withStoredLineBreaks(edit_->memoText(), link().text()));
}

void BoundMemo::setPartsReadOnly(bool readOnly)
{
    edit_->setReadOnly(readOnly);
}

} // namespace controls
