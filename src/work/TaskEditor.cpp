/*
 * Builds the editor of the current task from the field table. makeEditor turns each table row into
 * a bound control of the matching kind. The constructor names, captions and binds each control to
 * the task list in table order and chains their tab order. It then places the controls on a grid
 * by field name and fixes the widths of the date and short-list editors. The grid and its first
 * free row are handed out so that a caller can add a row under the editors.
 */
#include "TaskEditor.h"

#include "TaskFields.h"
#include "controls/BoundCheckBox.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>

namespace work {

namespace {

using controls::BoundEditor;

// Chooses the control from the field's editor kind. A check box carries the caption as its own
// text, date editors read `now` for their today, and both list kinds take the field's items.
BoundEditor *makeEditor(const TaskField &field, const std::function<QDateTime()> &now, QWidget *parent)
{
    switch (field.editor) {
    case TaskEditorKind::Text:
        return new controls::BoundTextEdit(parent);
    case TaskEditorKind::Check: {
        auto *box = new controls::BoundCheckBox(parent);
        box->setText(QString::fromUtf16(field.caption));
        return box;
    }
    case TaskEditorKind::Date:
    case TaskEditorKind::DateTime: {
        // One control serves both date kinds. Date leaves out the time of day, while DateTime
        // keeps it.
        auto *date = new controls::BoundDateEdit(field.editor == TaskEditorKind::Date ? controls::BoundDateEdit::Kind::Date
                                                                                      : controls::BoundDateEdit::Kind::DateTime,
                                                 parent);
        date->setClock(now);
        return date;
    }
    case TaskEditorKind::List:
    case TaskEditorKind::Combo: {
        // List gives a drop-down of fixed items and Combo one that also takes typed text.
        // WRKHF_IMP, for example, gets its four items, the first of them empty.
        auto *combo = new controls::BoundComboBox(field.editor == TaskEditorKind::List
                                                      ? controls::BoundComboBox::ListStyle::Fixed
                                                      : controls::BoundComboBox::ListStyle::FreeText,
                                                  parent);
        combo->setItems(field.items);
        return combo;
    }
    case TaskEditorKind::Memo:
        return new controls::BoundMemo(parent);
    }
    return nullptr;
}

} // namespace

TaskEditor::TaskEditor(data::Dataset &tasks, std::function<QDateTime()> now, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TaskEditor"));
    // Editors are made and appended in table order, so editors_ and the tab chain follow
    // taskFields(): subject, completed, start date and so on.
    for (const TaskField &field : taskFields()) {
        BoundEditor *editor = makeEditor(field, now, this);
        editor->setObjectName(QString::fromUtf16(field.editorName));
        editor->setLabel(QString::fromUtf16(field.caption));
        editor->bind(&tasks, QString::fromUtf16(field.field));
        editors_ << editor;
    }
    // Links each editor to the one before it. n editors get n-1 links, and zero or one editors get
    // none.
    for (qsizetype i = 1; i < editors_.size(); ++i)
        QWidget::setTabOrder(editors_.at(i - 1), editors_.at(i));

    form_ = new QGridLayout(this);
    form_->setContentsMargins(8, 6, 8, 6);
    form_->setHorizontalSpacing(6);
    form_->setVerticalSpacing(5);
    // A caption (a check box carries its own) and its editor beside it, at the left of
    // its cell; the caption of a tall editor stands at its top.
    auto place = [this](const QString &fieldName, int row, int column, int span = 1) {
        BoundEditor *e = editor(fieldName);
        if (!qobject_cast<controls::BoundCheckBox *>(e)) {
            auto *label = new QLabel(e->label(), this);
            label->setBuddy(e);
            const bool tall = qobject_cast<controls::BoundMemo *>(e) != nullptr;
            form_->addWidget(label, row, column, Qt::AlignLeft | (tall ? Qt::AlignTop : Qt::AlignVCenter));
            ++column;
        }
        // A spanning editor gets no alignment, so it fills its cells. A single-cell editor keeps
        // its own width at the left.
        form_->addWidget(e, row, column, 1, span, span > 1 ? Qt::Alignment() : Qt::Alignment(Qt::AlignLeft));
    };
    place(QStringLiteral("WRKHF_ITEM"), 0, 0, 3);
    place(QStringLiteral("WRKHF_CMP"), 0, 4);
    place(QStringLiteral("WRKHF_STA_DTE"), 1, 0);
    place(QStringLiteral("WRKHF_END_DTE"), 1, 2);
    place(QStringLiteral("WRKHF_IMP"), 2, 0);
    place(QStringLiteral("WRKHF_TIME"), 2, 2);
    place(QStringLiteral("WRKHF_MEMO"), 3, 0, 4);
    place(QStringLiteral("WRKHF_NOTE_DTE"), 4, 0);
    place(QStringLiteral("WRKHF_NOTE"), 4, 2, 2);
    // The width of a sample date plus 44 pixels. It is shared by the four editors in rows 1 and 2,
    // so their columns line up.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 44;
    for (const QString &field : {QStringLiteral("WRKHF_STA_DTE"), QStringLiteral("WRKHF_END_DTE"),
                                 QStringLiteral("WRKHF_IMP"), QStringLiteral("WRKHF_TIME")})
        editor(field)->setFixedWidth(dateWidth);
    editor(QStringLiteral("WRKHF_NOTE_DTE"))
        ->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00")) + 44);
    // The memo is at least six text lines tall.
    editor(QStringLiteral("WRKHF_MEMO"))->setMinimumHeight(fontMetrics().height() * 6);
    // Column 3 widens, and with it the editors spanning it: the subject, the memo and the note
    // check box. Row 3 (the memo) takes the extra height in the editor's own rows.
    form_->setColumnStretch(3, 1);
    form_->setRowStretch(3, 1);
    // Rows 0 to 4 hold the editors, so row 5 is the first one a caller may fill.
    nextRow_ = 5;
}

// Every editor gets the same handler.
void TaskEditor::setErrorHandler(const std::function<void(const QString &)> &handler)
{
    for (BoundEditor *e : editors_)
        e->setErrorHandler(handler);
}

// A linear search: the first editor bound to `fieldName` wins, or null when no editor is bound to
// it.
BoundEditor *TaskEditor::editor(const QString &fieldName) const
{
    for (BoundEditor *e : editors_)
        if (e->fieldName() == fieldName)
            return e;
    return nullptr;
}

} // namespace work
