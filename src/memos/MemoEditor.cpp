/*
 * Builds the editor for the current memo from the memo field table. Each field gets a bound editor
 * of its kind, bound to its column in the memo dataset and placed on a four-column grid. Tab order
 * is then chained in table order. editor() finds an editor by field name, ignoring case, and
 * setErrorHandler hands one handler to every editor made here.
 */
#include "MemoEditor.h"

#include "MemoFields.h"
#include "controls/BoundCheckBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "platform/Clock.h"

#include <QGridLayout>
#include <QLabel>

namespace memos {

namespace {

// A check box shows its caption as its own text, while the other kinds get a separate QLabel from
// the constructor. Memo, and any kind not handled above, becomes a BoundMemo.
controls::BoundEditor *makeEditor(const MemoField &field, const platform::Clock &clock, QWidget *parent)
{
    switch (field.editor) {
    case MemoEditorKind::Text:
        return new controls::BoundTextEdit(parent);
    case MemoEditorKind::Check: {
        auto *check = new controls::BoundCheckBox(parent);
        check->setText(field.caption);
        return check;
    }
    case MemoEditorKind::DateTime: {
        auto *date = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::DateTime, parent);
        // The clock is captured by reference, so it must outlive the date editor.
        date->setClock([&clock] { return clock.now(); });
        return date;
    }
    case MemoEditorKind::Memo:
        break;
    }
    return new controls::BoundMemo(parent);
}

} // namespace

MemoEditor::MemoEditor(data::Dataset &memos, const platform::Clock &clock, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MemoEditor"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(4);
    // Column 1 holds the editors of lines that start at column 0; column 3 is also given stretch
    // when a field follows a check box.
    layout->setColumnStretch(1, 1);

    // Line by line: the one-line fields each on a line of their own, the check box
    // opening the line of the field that follows it, the memo text below them all.
    int line = 0;
    int column = 0;
    for (const MemoField &field : memoFields()) {
        controls::BoundEditor *editor = makeEditor(field, clock, this);
        editor->setObjectName(field.editorName);
        editor->setLabel(field.caption);
        editor->bind(&memos, field.name);
        editors_ << editor;
        switch (field.editor) {
        case MemoEditorKind::Check:
            layout->addWidget(editor, line, 0, 1, 2, Qt::AlignLeft);
            column = 2;
            break;
        case MemoEditorKind::Memo:
            layout->addWidget(editor, line, 0, 1, 4);
            layout->setRowStretch(line, 1);
            // Moving to the next line here lets a field after the memo start on a fresh line.
            ++line;
            break;
        case MemoEditorKind::Text:
        case MemoEditorKind::DateTime: {
            auto *label = new QLabel(field.caption, this);
            label->setBuddy(editor);
            layout->addWidget(label, line, column);
            // A line starting at column 0 spans its editor over columns 1–3. After a check box,
            // the editor gets column 3 alone.
            layout->addWidget(editor, line, column + 1, 1, column == 0 ? 3 : 1);
            if (column > 0)
                layout->setColumnStretch(column + 1, 1);
            ++line;
            column = 0;
            break;
        }
        }
    }
    // Tab order follows editors_, which is table order, not grid position.
    for (qsizetype i = 1; i < editors_.size(); ++i)
        QWidget::setTabOrder(editors_.at(i - 1), editors_.at(i));
}

controls::BoundEditor *MemoEditor::editor(const QString &fieldName) const
{
    // Returns the first editor whose field name matches, ignoring case; null when none matches.
    for (controls::BoundEditor *edit : editors_)
        if (edit->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

void MemoEditor::setErrorHandler(const std::function<void(const QString &)> &handler)
{
    // std::as_const keeps the range-for from detaching the QList. Only the editors made by the
    // constructor exist, and each one receives the handler.
    for (controls::BoundEditor *edit : std::as_const(editors_))
        edit->setErrorHandler(handler);
}

} // namespace memos
