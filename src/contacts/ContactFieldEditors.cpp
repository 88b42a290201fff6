/*
 * Builds one bound editor and captioned label per contact field, returns reordered copies for tab
 * chains, and lays the entries into a four-column grid. makeFieldEditors yields the entries in
 * field-table order; inTabOrder sorts a copy by one tab place; addFieldRows reads each entry's
 * successor to decide pairing, so it expects the entries in table order, not tab order.
 */
#include "ContactFieldEditors.h"

#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "platform/Clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace contacts {

namespace {

// Text falls out of the switch to the plain text editor returned at the end.
controls::BoundEditor *makeEditor(ContactEditorKind kind, const platform::Clock &clock, QWidget *parent)
{
    switch (kind) {
    case ContactEditorKind::Text:
        break;
    case ContactEditorKind::Sex: {
        auto *combo = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::Fixed, parent);
        combo->setItems({QStringLiteral("男"), QStringLiteral("女")});
        return combo;
    }
    case ContactEditorKind::Date: {
        auto *date = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::Date, parent);
        // The lambda captures clock by reference, so every Today read goes to the caller's clock.
        date->setClock([&clock] { return clock.now(); });
        return date;
    }
    case ContactEditorKind::Memo:
        return new controls::BoundMemo(parent);
    }
    return new controls::BoundTextEdit(parent);
}

} // namespace

std::vector<FieldEditor> makeFieldEditors(data::Dataset &contacts, const platform::Clock &clock, QWidget *parent,
                                          const std::function<QString(const ContactField &)> &objectName)
{
    std::vector<FieldEditor> editors;
    // field refers into the static field table, so the pointer kept in each entry stays valid
    // after the loop.
    for (const ContactField &field : contactFields()) {
        controls::BoundEditor *editor = makeEditor(field.editor, clock, parent);
        editor->setObjectName(objectName(field));
        editor->setLabel(field.captionText());
        // Binding comes after the label and name are set, so the editor is fully named before it
        // shows data.
        editor->bind(&contacts, field.columnName());
        auto *label = new QLabel(field.captionText(), parent);
        label->setBuddy(editor);
        editors.push_back({&field, editor, label});
    }
    return editors;
}

std::vector<FieldEditor> inTabOrder(const std::vector<FieldEditor> &editors, int ContactField::*place)
{
    std::vector<FieldEditor> ordered = editors;
    // The stable sort keeps table order among equal places; fields with place 0 come first, still
    // in table order.
    std::ranges::stable_sort(ordered, {}, [place](const FieldEditor &entry) { return entry.field->*place; });
    return ordered;
}

int addFieldRows(QGridLayout &grid, int row, const std::vector<FieldEditor> &editors,
                 const QHash<QString, QWidget *> &rowEnds)
{
    for (std::size_t i = 0; i < editors.size(); ++i) {
        const FieldEditor &entry = editors[i];
        // For example, 姓名 followed by 性别, which is besidePrevious, share one row: label, editor,
        // label, editor in columns 0 to 3.
        const bool paired = i + 1 < editors.size() && editors[i + 1].field->besidePrevious;
        // A memo's label stands at its top line rather than beside its middle.
        grid.addWidget(entry.label, row, 0, entry.field->editor == ContactEditorKind::Memo ? Qt::AlignTop : Qt::Alignment());
        if (paired) {
            // Advancing i here consumes the second entry, so the loop does not lay it out on a row
            // of its own.
            const FieldEditor &second = editors[++i];
            grid.addWidget(entry.editor, row, 1);
            grid.addWidget(second.label, row, 2);
            grid.addWidget(second.editor, row, 3);
        } else if (QWidget *end = rowEnds.value(entry.field->columnName())) {
            auto *line = new QHBoxLayout;
            line->setSpacing(2);
            line->addWidget(entry.editor, 1);
            line->addWidget(end);
            grid.addLayout(line, row, 1, 1, 3);
        } else {
            grid.addWidget(entry.editor, row, 1, 1, 3);
        }
        ++row;
    }
    // One past the last row used; equal to the row given when editors is empty.
    return row;
}

} // namespace contacts
