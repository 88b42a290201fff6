// How grid columns order their values: every value reduces to a rank (null, number,
// text) and, below text, a number; texts compare by one collation, as a Chinese reader
// expects them: digits and Latin letters (without regard to case) before Chinese
// characters, which follow in pinyin order.
#pragma once

#include <QByteArray>
#include <QVariant>
#include <vector>

namespace controls {

struct GridSortKey {
    enum Rank { Null, Number, Text };
    Rank rank = Null;
    double number = 0; // numbers, yes/no, dates (day number), times and date-times (milliseconds)

    static GridSortKey of(const QVariant &value);
    // By rank, then by number; two texts compare equal here (the collator decides).
    int compareWithoutText(const GridSortKey &other) const;
};

// The key every grid orders a text by: two texts are in order when their keys compare
// so byte by byte. The same collation serves the whole run.
QByteArray textSortKey(const QString &text);

// Puts `order` (indices into `values`) into the order of their values, nulls first;
// descending reverses it. Equal values keep their relative order. Texts are turned
// into collation keys once each, so 100,000 rows sort in a fraction of a second.
void sortByValues(std::vector<int> &order, const std::vector<QVariant> &values, bool descending);

} // namespace controls
