/*
 * Sorts row positions by one column's cell into two hash maps: integer cells by number, and other
 * non-null cells by their text. A filter value is then parsed the same way, and the position list
 * it finds is returned as a reference.
 */
#include "FilterIndex.h"

namespace data {

void FilterIndex::add(PackedRow data, int column, int position)
{
    switch (data.type(column)) {
    case StoredType::Null: break;
    case StoredType::Integer: numbers_[data.integer(column)].push_back(position); break;
    default: texts_[data.text(column)].push_back(position); break;
    }
}

const std::vector<int> &FilterIndex::rowsMatching(QStringView value) const
{
    static const std::vector<int> none;
    QString text;
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))) {
        // Quoted text drops its outer quotes and turns each doubled quote into one. For example,
        // 'O''Hara' looks up O'Hara, and only in the text map.
        text = value.mid(1, value.size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
    } else {
        bool isNumber = false;
        const qlonglong number = value.toLongLong(&isNumber);
        if (isNumber) {
            const auto found = numbers_.find(number);
            if (found != numbers_.end())
                return found->second;
        }
        // A value that does not parse as a number, or a number with no integer cell, is looked up
        // as written. For example, "1.5" or "05" with no 5 stored.
        text = value.toString();
    }
    const auto found = texts_.find(text);
    return found != texts_.end() ? found->second : none;
}

} // namespace data
