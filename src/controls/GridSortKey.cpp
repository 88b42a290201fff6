#include "GridSortKey.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

namespace controls {

GridSortKey GridSortKey::of(const QVariant &value)
{
    GridSortKey key;
    if (!value.isValid() || value.isNull())
        return key;
    key.rank = Number;
    switch (value.typeId()) {
    case QMetaType::QDate: key.number = double(value.toDate().toJulianDay()); break;
    case QMetaType::QTime: key.number = value.toTime().msecsSinceStartOfDay(); break;
    case QMetaType::QDateTime: key.number = double(value.toDateTime().toMSecsSinceEpoch()); break;
    case QMetaType::Bool: key.number = value.toBool() ? 1 : 0; break;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: key.number = value.toDouble(); break;
    default: key.rank = Text; break;
    }
    return key;
}

int GridSortKey::compareWithoutText(const GridSortKey &other) const
{
    if (rank != other.rank)
        return rank < other.rank ? -1 : 1;
    if (rank != Number || number == other.number)
        return 0;
    return number < other.number ? -1 : 1;
}

const QCollator &textCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

void sortByValues(std::vector<int> &order, const std::vector<QVariant> &values, bool descending)
{
    std::vector<GridSortKey> keys(values.size());
    std::vector<QCollatorSortKey> texts;
    std::vector<int> textOf(values.size(), -1); // index into texts
    const QCollator &collator = textCollator();
    for (int i : order) {
        keys[size_t(i)] = GridSortKey::of(values[size_t(i)]);
        if (keys[size_t(i)].rank == GridSortKey::Text) {
            textOf[size_t(i)] = int(texts.size());
            texts.push_back(collator.sortKey(values[size_t(i)].toString()));
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        int c = keys[size_t(a)].compareWithoutText(keys[size_t(b)]);
        if (c == 0 && keys[size_t(a)].rank == GridSortKey::Text)
            c = texts[size_t(textOf[size_t(a)])].compare(texts[size_t(textOf[size_t(b)])]);
        return descending ? c > 0 : c < 0;
    });
}

} // namespace controls
