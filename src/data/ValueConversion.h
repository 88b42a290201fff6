// How the values of one field pass between the program and the file: stored cells read
// as the field's kind (dates as QDate, yes/no as bool ...) or as the text a grid shows,
// and a value the program sets turned into the cell that is stored. Holds a reference
// to the field, so it lives no longer than the dataset's field list.
#pragma once

#include "Field.h"
#include "RowData.h"

#include <QVariant>

namespace data {

class ValueConversion {
public:
    explicit ValueConversion(const Field &field) : field_(field) {}

    // The cell as the field's kind: qlonglong, QString, QDate, QDateTime, QTime, bool,
    // double; a date or time that does not parse comes as its stored text; null: invalid.
    QVariant typed(PackedRow data, int column) const;
    // The cell as shown: the program's date and time patterns, "True"/"False" for
    // yes/no, texts and numbers as stored; null: empty.
    QString text(PackedRow data, int column) const;
    // The cell as an integer (reals rounded, text parsed, null 0). Throws DbError when
    // the text is no integer.
    qint64 integer(PackedRow data, int column) const;
    // The cell to store for a value the program sets (texts exactly as given, dates in
    // their stored forms, yes/no never null). Throws DbError, naming the field, when the
    // value does not fit the field's kind.
    QVariant stored(const QVariant &value) const;

private:
    const Field &field_;
};

} // namespace data
