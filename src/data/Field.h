// What a dataset knows of one column of its result.
#pragma once

#include <QString>

namespace data {

enum class FieldKind {
    Untyped,  // an expression: values come as the engine stored them
    Integer,
    Real,
    Text,     // single-line text
    Memo,     // long, multi-line text
    Date,     // stored "yyyy-MM-dd"
    DateTime, // stored "yyyy-MM-dd HH:mm:ss"
    Time,     // stored "HH:mm:ss"
    Boolean,  // yes/no, stored 1/0; any non-zero reads as true
    Blob,
};

// The kind a declared column type stands for (INTEGER, TEXT, LONGTEXT, DATE, DATETIME,
// TIME, YESNO ...); an empty declaration (an expression) is untyped.
FieldKind fieldKindOf(const QString &declaredType);

struct Field {
    QString name;         // the result column's name
    FieldKind kind = FieldKind::Untyped;
    QString originTable;  // base table the column comes from, empty for an expression
    QString originColumn; // its column there
    bool isKey = false;   // the base table's integer primary key
};

} // namespace data
