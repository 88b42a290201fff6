// The editors of the contact fields as the record tab and the record dialog both show
// them: one bound editor per field of the field table, each with its caption as a label
// to its left and as its accessible name, and the rows that stand on the left side of
// both screens. The widgets belong to the parent given; the screens place them.
#pragma once

#include "ContactFields.h"

#include <QHash>

#include <functional>
#include <vector>

class QGridLayout;
class QLabel;
class QWidget;

namespace controls {
class BoundEditor;
}
namespace data {
class Dataset;
}
namespace platform {
class Clock;
}

namespace contacts {

struct FieldEditor {
    const ContactField *field;
    controls::BoundEditor *editor;
    QLabel *label; // the caption; its buddy is the editor
};

// An editor for every field, in table order, bound to its column of `contacts` and
// named by `objectName`. The date editor's "Today" reads `clock`. `contacts` and
// `clock` must outlive the editors.
std::vector<FieldEditor> makeFieldEditors(data::Dataset &contacts, const platform::Clock &clock, QWidget *parent,
                                          const std::function<QString(const ContactField &)> &objectName);

// The editors ordered by the tab place `place` of their fields.
std::vector<FieldEditor> inTabOrder(const std::vector<FieldEditor> &editors, int ContactField::*place);

// Lays `editors` out in `grid` from row `row` on, as the table's rows read: a label and
// its editor across the row, or two pairs side by side. A widget of `rowEnds`, by
// column name, goes at the right end of that field's row. Returns the next free row.
int addFieldRows(QGridLayout &grid, int row, const std::vector<FieldEditor> &editors,
                 const QHash<QString, QWidget *> &rowEnds = {});

} // namespace contacts
