#include "GridSortKey.h"

#include <QDateTime>
#include <algorithm>
#include <memory>

#include <unicode/ucol.h>
#include <unicode/uscript.h>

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

namespace {

struct CollatorClose {
    void operator()(UCollator *collator) const { ucol_close(collator); }
};

// Chinese in pinyin order. The Chinese tailoring puts Chinese characters before every
// other script; moving Latin in front gives the order of the users' other programs
// (digits come first in any case). Case is ignored: strength stops at accents.
// Null when the collation data is missing: texts then compare by code point.
UCollator *chineseCollator()
{
    static const std::unique_ptr<UCollator, CollatorClose> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, CollatorClose> c(ucol_open("zh", &status));
        if (U_FAILURE(status))
            return std::unique_ptr<UCollator, CollatorClose>();
        const int32_t order[] = {USCRIPT_LATIN, USCRIPT_HAN};
        ucol_setReorderCodes(c.get(), order, 2, &status);
        ucol_setStrength(c.get(), UCOL_SECONDARY);
        return U_SUCCESS(status) ? std::move(c) : std::unique_ptr<UCollator, CollatorClose>();
    }();
    return collator.get();
}

} // namespace

QByteArray textSortKey(const QString &text)
{
    UCollator *collator = chineseCollator();
    if (!collator) // UTF-8 keeps the code point order
        return text.toUtf8();
    const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    QByteArray key(qMax<qsizetype>(64, text.size() * 4), Qt::Uninitialized);
    int32_t needed = ucol_getSortKey(collator, chars, length, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (needed > key.size()) {
        key.resize(needed);
        needed = ucol_getSortKey(collator, chars, length, reinterpret_cast<uint8_t *>(key.data()), needed);
    }
    key.resize(qMax(0, needed - 1)); // without the closing zero byte
    return key;
}

void sortByValues(std::vector<int> &order, const std::vector<QVariant> &values, bool descending)
{
    std::vector<GridSortKey> keys(values.size());
    std::vector<QByteArray> texts;
    std::vector<int> textOf(values.size(), -1); // index into texts
    for (int i : order) {
        keys[size_t(i)] = GridSortKey::of(values[size_t(i)]);
        if (keys[size_t(i)].rank == GridSortKey::Text) {
            textOf[size_t(i)] = int(texts.size());
            texts.push_back(textSortKey(values[size_t(i)].toString()));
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
