// The twenty fields of a contact (table CUSHF) in one table: for each its column, its
// caption, the kind of editor that shows it, and its places in the search box, in the
// contact list's columns, in the record dialog's tab order and in the record tab's.
// The search box, the list, the record tab and the dialog are all built from it, so a
// field is added or renamed here once. A place of 0 means the field is not there.
#pragma once

#include <QString>

#include <span>
#include <vector>

namespace contacts {

enum class ContactEditorKind {
    Text, // single-line text
    Sex,  // drop-down list with the fixed items "男" and "女"
    Date, // date editor with drop-down calendar
    Memo, // multi-line text
};

struct ContactField {
    const char16_t *column;
    const char16_t *caption;
    ContactEditorKind editor;
    bool besidePrevious; // shares an editor row with the field before it, to its right
    int searchItem;      // index among the search box's items (item 0 searches nothing)
    int gridColumn;      // place among the list's field columns, from the left
    int dialogTab;       // place in the record dialog's tab order
    int recordTabTab;    // place among the record tab's editors in tab order

    QString columnName() const { return QString::fromUtf16(column); }
    QString captionText() const { return QString::fromUtf16(caption); }
};

// Every field, in the order the editor rows read: top to bottom, left to right.
std::span<const ContactField> contactFields();

// The fields that have a place `place` (a member above), in the order of that place.
std::vector<const ContactField *> contactFieldsBy(int ContactField::*place);

} // namespace contacts
