// The filter model: which rows a filter passes, how the filter panel words it, and the
// filter file. A blank row value (null or empty text) satisfies only "is blank", an
// equality with the null value, and the negated operators ("does not equal x", "not
// like", ...); every ordering and text test fails on it.
#include "FilterCriteria.h"

#include "ShownText.h"
#include "data/DateText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTime>

#include <array>
#include <optional>

namespace controls {

namespace {

// Pairs an operator with the resource that words it for people and the name a filter file stores
// for it.
struct OpInfo {
    FilterOp op;
    Res text;
    const char *fileName; // the operator's name in a filter file
};

// opInfo and nodeFromJson both search this table in order, so its order matters only for speed;
// the fileName strings are what saved files contain, and an operator missing here makes opInfo
// throw and cannot be read back from a file.
constexpr std::array<OpInfo, 32> kOps = {{
    {FilterOp::Equal, Res::OpEqual, "equal"},
    {FilterOp::NotEqual, Res::OpNotEqual, "notEqual"},
    {FilterOp::Less, Res::OpLess, "less"},
    {FilterOp::LessOrEqual, Res::OpLessOrEqual, "lessOrEqual"},
    {FilterOp::Greater, Res::OpGreater, "greater"},
    {FilterOp::GreaterOrEqual, Res::OpGreaterOrEqual, "greaterOrEqual"},
    {FilterOp::Like, Res::OpLike, "like"},
    {FilterOp::NotLike, Res::OpNotLike, "notLike"},
    {FilterOp::Blank, Res::OpBlank, "blank"},
    {FilterOp::NotBlank, Res::OpNotBlank, "notBlank"},
    {FilterOp::BeginsWith, Res::OpBeginsWith, "beginsWith"},
    {FilterOp::NotBeginsWith, Res::OpNotBeginsWith, "notBeginsWith"},
    {FilterOp::Contains, Res::OpContains, "contains"},
    {FilterOp::NotContains, Res::OpNotContains, "notContains"},
    {FilterOp::EndsWith, Res::OpEndsWith, "endsWith"},
    {FilterOp::NotEndsWith, Res::OpNotEndsWith, "notEndsWith"},
    {FilterOp::Between, Res::OpBetween, "between"},
    {FilterOp::NotBetween, Res::OpNotBetween, "notBetween"},
    {FilterOp::In, Res::OpIn, "in"},
    {FilterOp::NotIn, Res::OpNotIn, "notIn"},
    {FilterOp::Yesterday, Res::OpYesterday, "yesterday"},
    {FilterOp::Today, Res::OpToday, "today"},
    {FilterOp::Tomorrow, Res::OpTomorrow, "tomorrow"},
    {FilterOp::LastWeek, Res::OpLastWeek, "lastWeek"},
    {FilterOp::ThisWeek, Res::OpThisWeek, "thisWeek"},
    {FilterOp::NextWeek, Res::OpNextWeek, "nextWeek"},
    {FilterOp::LastMonth, Res::OpLastMonth, "lastMonth"},
    {FilterOp::ThisMonth, Res::OpThisMonth, "thisMonth"},
    {FilterOp::NextMonth, Res::OpNextMonth, "nextMonth"},
    {FilterOp::LastYear, Res::OpLastYear, "lastYear"},
    {FilterOp::ThisYear, Res::OpThisYear, "thisYear"},
    {FilterOp::NextYear, Res::OpNextYear, "nextYear"},
}};

// Linear search; operatorText and nodeToJson both rely on it, so an operator without an entry
// surfaces as std::logic_error rather than as an empty or wrong name.
const OpInfo &opInfo(FilterOp op)
{
    for (const OpInfo &info : kOps) {
        if (info.op == op)
            return info;
    }
    throw std::logic_error("unknown filter operator");
}

// Invalid, null and empty-string values count as blank; text of only spaces is not empty and so is
// not blank, and zero or false are ordinary values.
bool isBlank(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

// Only these six metatypes count as numbers; a value of any other type is not a number here, so
// compareValues falls through to comparing it as text.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Lets compareValues compare two integers exactly through long long instead of through double,
// where integers beyond 2^53 would lose precision.
bool isIntegral(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Trimming and lower-casing first means " Yes " and "TRUE" both read as true; returning nullopt
// lets callers tell text that is no boolean from false.
std::optional<bool> boolFromText(const QString &text)
{
    // Also the check marks a grid shows for yes and no.
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"yes" || t == u"1" || t == u"是" || t == u"\u2611")
        return true;
    if (t == u"false" || t == u"no" || t == u"0" || t == u"否" || t == u"\u2610")
        return false;
    return std::nullopt;
}

// Text goes through the program's display parser and keeps only its date part; any type not listed
// gives an invalid QDate, which every caller treats as no match.
QDate dateOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate();
    case QMetaType::QDateTime:
        return v.toDateTime().date();
    case QMetaType::QString:
        return data::parseProgramDateTime(v.toString()).date();
    default:
        return {};
    }
}

// Unlike dateOf, text is read with the stored time format, the same parser filterValueFromText
// uses for Time columns.
QTime timeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QTime:
        return v.toTime();
    case QMetaType::QString:
        return data::parseStoredTime(v.toString());
    default:
        return {};
    }
}

// Three-way result built from operator< alone, so any type with a less-than works; order(3, 5) is
// -1, order(5, 5) is 0.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// How a row value compares with a condition value read as the row value's kind; none
// when the condition value cannot be read that way (a date column against "abc").
std::optional<int> compareValues(const QVariant &row, const QVariant &cond)
{
    // The row value's type decides how the condition value is read; the condition's own type only
    // matters inside each case.
    switch (row.typeId()) {
    case QMetaType::QDate: {
        const QDate d = dateOf(cond);
        if (!d.isValid())
            return std::nullopt;
        return order(row.toDate(), d);
    }
    case QMetaType::QDateTime: {
        const QDateTime moment = row.toDateTime();
        QDateTime other;
        // A plain QDate condition and, below, text without a colon both make the comparison by
        // day, so a row at any time of that day compares equal.
        bool dayOnly = cond.typeId() == QMetaType::QDate;
        if (cond.typeId() == QMetaType::QDateTime)
            other = cond.toDateTime();
        else if (dayOnly)
            other = QDateTime(cond.toDate(), QTime(0, 0));
        else if (cond.typeId() == QMetaType::QString) {
            const QString text = cond.toString();
            other = data::parseProgramDateTime(text);
            // The colon test mirrors filterValueFromText's DateTime case, so a typed date alone
            // and a stored QDate behave alike.
            dayOnly = !text.contains(QLatin1Char(':'));
        }
        // A condition of any other type leaves other invalid and so yields no comparison.
        if (!other.isValid())
            return std::nullopt;
        // A date alone stands for its whole day.
        if (dayOnly)
            return order(moment.date(), other.date());
        return order(moment, other);
    }
    case QMetaType::QTime: {
        const QTime t = timeOf(cond);
        if (!t.isValid())
            return std::nullopt;
        return order(row.toTime(), t);
    }
    // The condition may be a bool, a number (any nonzero is true) or text read by boolFromText;
    // comparing as ints orders false before true.
    case QMetaType::Bool: {
        std::optional<bool> b;
        if (cond.typeId() == QMetaType::Bool)
            b = cond.toBool();
        else if (isNumber(cond))
            b = cond.toDouble() != 0;
        else if (cond.typeId() == QMetaType::QString)
            b = boolFromText(cond.toString());
        if (!b)
            return std::nullopt;
        return order(int(row.toBool()), int(*b));
    }
    default:
        break;
    }
    // Text conditions are parsed as numbers first, so a number column against "12" compares
    // numerically, not as text where "12" sorts before "9".
    if (isNumber(row)) {
        QVariant n = cond;
        if (cond.typeId() == QMetaType::QString) {
            bool ok = false;
            // ok is not consulted: a failed parse returns an invalid QVariant, which the isNumber
            // check below rejects.
            n = filterValueFromText(cond.toString(), FilterValueKind::Number, &ok);
        }
        if (!isNumber(n))
            return std::nullopt;
        if (isIntegral(row) && isIntegral(n))
            return order(row.toLongLong(), n.toLongLong());
        return order(row.toDouble(), n.toDouble());
    }
    // Every other row type compares by its display text without regard to case, so "abc" equals
    // "ABC" and compares below "abd".
    const int c = QString::compare(filterValueText(row), filterValueText(cond), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// "%" any series of characters, "_" any single character, without regard to case.
bool likeMatches(const QString &text, const QString &pattern)
{
    // Case folding both sides makes the match case-blind; working on UCS-4 code points lets "_"
    // match a character outside the basic plane as one character.
    const QList<uint> s = text.toCaseFolded().toUcs4();
    const QList<uint> p = pattern.toCaseFolded().toUcs4();
    qsizetype si = 0, pi = 0;
    // Backtracking without recursion: only the latest "%" is remembered, which is enough because a
    // later "%" can absorb anything an earlier one would have.
    qsizetype starP = -1, starS = 0; // the last "%" seen and where its run began
    while (si < s.size()) {
        // "_" and "%" have no escape, so a pattern cannot match a literal underscore or percent
        // sign on its own.
        if (pi < p.size() && (p[pi] == '_' || (p[pi] != '%' && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == '%') {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing "%" signs match the empty rest, so "ab%" matches "ab"; any other leftover pattern
    // means no match.
    while (pi < p.size() && p[pi] == '%')
        ++pi;
    return pi == p.size();
}

// A blank condition value turns equality into "is blank"; a blank row never equals a non-blank
// value, and values that cannot be compared are unequal, so NotEqual passes them.
bool isEqual(const QVariant &row, const QVariant &cond)
{
    if (isBlank(cond))
        return isBlank(row);
    if (isBlank(row))
        return false;
    const std::optional<int> c = compareValues(row, cond);
    return c && *c == 0;
}

// A blank row or an end that cannot be compared fails, so NotBetween passes such rows.
bool inRange(const QVariant &row, const QVariant &a, const QVariant &b)
{
    if (isBlank(row))
        return false;
    // Either end may be the lower one: for row 7 between 10 and 5, ca is -1 and cb is 1, so the
    // second clause holds.
    const std::optional<int> ca = compareValues(row, a);
    const std::optional<int> cb = compareValues(row, b);
    if (!ca || !cb)
        return false;
    // Either end may be the lower one.
    return (*ca >= 0 && *cb <= 0) || (*cb >= 0 && *ca <= 0);
}

// The Monday that starts the week of `day`.
QDate weekStart(const QDate &day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday; a Sunday moves back 6 days to its Monday,
    // a Monday stays.
    return day.addDays(1 - day.dayOfWeek());
}

// An invalid date, such as row text the date parser cannot read, matches no relative operator.
bool relativeDateMatches(FilterOp op, const QDate &d, const QDate &today)
{
    if (!d.isValid() || !today.isValid())
        return false;
    const auto sameMonth = [&d](const QDate &other) {
        return d.year() == other.year() && d.month() == other.month();
    };
    switch (op) {
    case FilterOp::Yesterday: return d == today.addDays(-1);
    case FilterOp::Today: return d == today;
    case FilterOp::Tomorrow: return d == today.addDays(1);
    // Comparing week starts lets a week span months and years; last week is the week whose Monday
    // lies seven days before this week's.
    case FilterOp::LastWeek: return weekStart(d) == weekStart(today).addDays(-7);
    case FilterOp::ThisWeek: return weekStart(d) == weekStart(today);
    case FilterOp::NextWeek: return weekStart(d) == weekStart(today).addDays(7);
    // addMonths(-1) from a January gives December of the year before, and sameMonth checks the
    // year as well as the month.
    case FilterOp::LastMonth: return sameMonth(today.addMonths(-1));
    case FilterOp::ThisMonth: return sameMonth(today);
    case FilterOp::NextMonth: return sameMonth(today.addMonths(1));
    case FilterOp::LastYear: return d.year() == today.year() - 1;
    case FilterOp::ThisYear: return d.year() == today.year();
    case FilterOp::NextYear: return d.year() == today.year() + 1;
    default: return false;
    }
}

// Tests one condition against one row value; today comes from the caller, so every row of one pass
// is judged against the same day.
bool conditionMatches(const FilterNode &c, const QVariant &row, const QDate &today)
{
    const bool blank = isBlank(row);
    // Text operators compare display texts; a blank row fails the positive test, so each negated
    // text operator passes it.
    const auto textTest = [&](auto test) {
        return !blank && test(filterValueText(row), filterValueText(c.value));
    };
    // Ordering operators fail when either side is blank or the values cannot be compared, so a
    // date column against "abc" passes neither Less nor Greater.
    const auto ordered = [&](auto accept) {
        if (blank || isBlank(c.value))
            return false;
        const std::optional<int> r = compareValues(row, c.value);
        return r && accept(*r);
    };
    switch (c.op) {
    case FilterOp::Equal: return isEqual(row, c.value);
    case FilterOp::NotEqual: return !isEqual(row, c.value);
    case FilterOp::Less: return ordered([](int r) { return r < 0; });
    case FilterOp::LessOrEqual: return ordered([](int r) { return r <= 0; });
    case FilterOp::Greater: return ordered([](int r) { return r > 0; });
    case FilterOp::GreaterOrEqual: return ordered([](int r) { return r >= 0; });
    case FilterOp::Like:
    case FilterOp::NotLike:
        // Comparing with whether the operator is the positive one flips the test for NotLike; the
        // same trick serves the three pairs below.
        return textTest(likeMatches) == (c.op == FilterOp::Like);
    case FilterOp::Blank: return blank;
    case FilterOp::NotBlank: return !blank;
    case FilterOp::BeginsWith:
    case FilterOp::NotBeginsWith:
        return textTest([](const QString &s, const QString &v) { return s.startsWith(v, Qt::CaseInsensitive); })
            == (c.op == FilterOp::BeginsWith);
    case FilterOp::Contains:
    case FilterOp::NotContains:
        return textTest([](const QString &s, const QString &v) { return s.contains(v, Qt::CaseInsensitive); })
            == (c.op == FilterOp::Contains);
    case FilterOp::EndsWith:
    case FilterOp::NotEndsWith:
        return textTest([](const QString &s, const QString &v) { return s.endsWith(v, Qt::CaseInsensitive); })
            == (c.op == FilterOp::EndsWith);
    case FilterOp::Between: return inRange(row, c.value, c.value2);
    case FilterOp::NotBetween: return !inRange(row, c.value, c.value2);
    case FilterOp::In:
    case FilterOp::NotIn: {
        // In passes when any value equals the row, NotIn when none does; with an empty list In
        // passes nothing and NotIn passes every row. A blank entry matches blank rows.
        bool found = false;
        for (const QVariant &v : c.values)
            found = found || isEqual(row, v);
        return found == (c.op == FilterOp::In);
    }
    default:
        // The remaining operators are the relative dates; a blank row fails them, and so does one
        // whose value dateOf cannot read.
        return !blank && relativeDateMatches(c.op, dateOf(row), today);
    }
}

// A group counts only when some condition lies somewhere beneath it, so a group holding only empty
// groups has none.
bool hasCondition(const FilterNode &node)
{
    if (!node.isGroup)
        return true;
    for (const FilterNode &child : node.children) {
        if (hasCondition(child))
            return true;
    }
    return false;
}

bool isNotGroup(FilterGroupKind kind)
{
    return kind == FilterGroupKind::NotAnd || kind == FilterGroupKind::NotOr;
}

bool isOrGroup(FilterGroupKind kind)
{
    return kind == FilterGroupKind::Or || kind == FilterGroupKind::NotOr;
}

// Groups without any condition take no part: they neither pass nor stop a row.
bool nodeMatches(const FilterNode &node, const std::function<QVariant(int)> &valueOf, const QDate &today)
{
    // A condition asks valueOf only for its own column, and only when it is reached.
    if (!node.isGroup)
        return conditionMatches(node, valueOf(node.column), today);
    // An OR stops at the first child that passes, an AND at the first that fails; result starts as
    // the value that holds when no child stops it. The NOT kinds negate that: NotOr of A and B
    // passes only rows where neither passes.
    const bool anyOf = isOrGroup(node.kind);
    bool result = !anyOf;
    for (const FilterNode &child : node.children) {
        if (!hasCondition(child))
            continue;
        if (nodeMatches(child, valueOf, today) == anyOf) {
            result = anyOf;
            break;
        }
    }
    return isNotGroup(node.kind) ? !result : result;
}

// Words a condition as caption, operator word and its values; a blank value is shown with the
// filter text's own word for blank.
QString conditionText(const FilterNode &c, const std::function<QString(int)> &caption)
{
    const auto valueText = [](const QVariant &v) {
        // The filter text's own word; "<empty>" is the builder's, for its value boxes.
        return isBlank(v) ? resourceString(Res::FilterBlank) : shownText(filterValueText(v));
    };
    QString text = caption(c.column) + QLatin1Char(' ') + resourceString(operatorText(c.op));
    // Between shows both ends joined by the word for "and"; In lists its values in parentheses;
    // operators with no value show none.
    if (c.op == FilterOp::Between || c.op == FilterOp::NotBetween) {
        text += QLatin1Char(' ') + valueText(c.value) + QLatin1Char(' ') + resourceString(Res::FilterTextAnd)
            + QLatin1Char(' ') + valueText(c.value2);
    } else if (c.op == FilterOp::In || c.op == FilterOp::NotIn) {
        QStringList items;
        for (const QVariant &v : c.values)
            items << valueText(v);
        text += QStringLiteral(" (") + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else if (operatorTakesValue(c.op)) {
        text += QLatin1Char(' ') + valueText(c.value);
    }
    return text;
}

// isRoot keeps the top level free of parentheses; a nested group gets them only when it joins more
// than one part.
QString nodeText(const FilterNode &node, const std::function<QString(int)> &caption, bool isRoot)
{
    if (!node.isGroup)
        return conditionText(node, caption);
    QStringList parts;
    for (const FilterNode &child : node.children) {
        if (hasCondition(child))
            parts << nodeText(child, caption, false);
    }
    const QString joiner = QLatin1Char(' ')
        + resourceString(isOrGroup(node.kind) ? Res::FilterTextOr : Res::FilterTextAnd) + QLatin1Char(' ');
    const QString joined = parts.join(joiner);
    // A NOT group is always bracketed behind the NOT word, at the top level too.
    if (isNotGroup(node.kind))
        return resourceString(Res::FilterNot) + QStringLiteral(" (") + joined + QLatin1Char(')');
    if (!isRoot && parts.size() > 1)
        return QLatin1Char('(') + joined + QLatin1Char(')');
    return joined;
}

// Drops the column's conditions; a group emptied by that goes too.
void removeColumnFrom(FilterNode &group, int column)
{
    // Children are rebuilt into a new list and moved across, so the moved-from originals are
    // dropped when group.children is replaced.
    std::vector<FilterNode> kept;
    for (FilterNode &child : group.children) {
        if (!child.isGroup) {
            if (child.column != column)
                kept.push_back(std::move(child));
            continue;
        }
        // Only a group emptied by this removal is dropped; one that held no condition before stays
        // as it was.
        const bool hadConditions = hasCondition(child);
        removeColumnFrom(child, column);
        if (!hadConditions || hasCondition(child))
            kept.push_back(std::move(child));
    }
    group.children = std::move(kept);
}

// Collects pointers into the tree; they stay valid only while the tree is left unchanged.
void collectColumnConditions(const FilterNode &node, int column, std::vector<const FilterNode *> &out)
{
    if (!node.isGroup) {
        if (node.column == column)
            out.push_back(&node);
        return;
    }
    for (const FilterNode &child : node.children)
        collectColumnConditions(child, column, out);
}

// ---- the filter file ----

constexpr auto kFormatName = "orchidvale-filter";
// load accepts only this exact version.
constexpr int kFormatVersion = 1;
// nodeFromJson rejects deeper nesting, which bounds its recursion on a file.
constexpr int kMaxDepth = 64; // deeper than any filter a person builds

struct GroupName {
    FilterGroupKind kind;
    const char *name;
};
// Names a filter file uses for the group kinds; load rejects any other name.
constexpr std::array<GroupName, 4> kGroupNames = {{
    {FilterGroupKind::And, "and"},
    {FilterGroupKind::Or, "or"},
    {FilterGroupKind::NotAnd, "notAnd"},
    {FilterGroupKind::NotOr, "notOr"},
}};

// A null value becomes JSON null, anything else an object of a type name and a text. Reals use 17
// significant digits, enough for a double to read back exactly; integer types go through long
// long, and any other type is stored as its toString text.
QJsonValue valueToJson(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    QString type;
    QString text;
    switch (v.typeId()) {
    case QMetaType::QDate: type = QStringLiteral("date"); text = data::storedDate(v.toDate()); break;
    case QMetaType::QDateTime: type = QStringLiteral("dateTime"); text = data::storedDateTime(v.toDateTime()); break;
    case QMetaType::QTime: type = QStringLiteral("time"); text = data::storedTime(v.toTime()); break;
    case QMetaType::Bool: type = QStringLiteral("bool"); text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
    case QMetaType::Double:
    case QMetaType::Float: type = QStringLiteral("real"); text = QString::number(v.toDouble(), 'g', 17); break;
    default:
        if (isNumber(v)) {
            type = QStringLiteral("integer");
            text = QString::number(v.toLongLong());
        } else {
            type = QStringLiteral("text");
            text = v.toString();
        }
    }
    return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("value"), text}};
}

// A null or missing value reads back as a null QVariant, so a condition without "value" loads as
// blank; any other malformed value throws.
QVariant valueFromJson(const QJsonValue &json)
{
    if (json.isNull() || json.isUndefined())
        return {};
    if (!json.isObject())
        throw FilterFormatError();
    const QJsonObject o = json.toObject();
    const QJsonValue typeValue = o.value(QStringLiteral("type"));
    const QJsonValue textValue = o.value(QStringLiteral("value"));
    if (!typeValue.isString() || !textValue.isString())
        throw FilterFormatError();
    const QString type = typeValue.toString();
    const QString text = textValue.toString();
    QVariant v;
    bool ok = true;
    if (type == u"text") {
        v = text;
    } else if (type == u"integer") {
        v = text.toLongLong(&ok);
    } else if (type == u"real") {
        v = text.toDouble(&ok);
    } else if (type == u"bool") {
        // Only the exact lowercase words are accepted, as valueToJson writes them.
        ok = text == u"true" || text == u"false";
        v = text == u"true";
    } else if (type == u"date") {
        const QDate d = data::parseStoredDate(text);
        ok = d.isValid();
        v = d;
    } else if (type == u"dateTime") {
        const QDateTime d = data::parseStoredDateTime(text);
        ok = d.isValid();
        v = d;
    } else if (type == u"time") {
        const QTime t = data::parseStoredTime(text);
        ok = t.isValid();
        v = t;
    } else {
        ok = false;
    }
    if (!ok)
        throw FilterFormatError();
    return v;
}

// A group writes its kind name and children; a condition writes its field, its operator's file
// name and the values that operator uses.
QJsonObject nodeToJson(const FilterNode &node, const QStringList &fieldNames)
{
    QJsonObject o;
    if (node.isGroup) {
        for (const GroupName &g : kGroupNames) {
            if (g.kind == node.kind)
                o.insert(QStringLiteral("group"), QString::fromLatin1(g.name));
        }
        QJsonArray children;
        for (const FilterNode &child : node.children)
            children.append(nodeToJson(child, fieldNames));
        o.insert(QStringLiteral("children"), children);
        return o;
    }
    // A column without a field cannot be found again in another grid.
    if (node.column < 0 || node.column >= fieldNames.size() || fieldNames.at(node.column).isEmpty())
        throw FilterFormatError();
    o.insert(QStringLiteral("field"), fieldNames.at(node.column));
    o.insert(QStringLiteral("op"), QString::fromLatin1(opInfo(node.op).fileName));
    if (node.op == FilterOp::In || node.op == FilterOp::NotIn) {
        QJsonArray values;
        for (const QVariant &v : node.values)
            values.append(valueToJson(v));
        o.insert(QStringLiteral("values"), values);
    } else if (operatorTakesValue(node.op)) {
        o.insert(QStringLiteral("value"), valueToJson(node.value));
        if (node.op == FilterOp::Between || node.op == FilterOp::NotBetween)
            o.insert(QStringLiteral("value2"), valueToJson(node.value2));
    }
    return o;
}

// depth grows by one per group level, checked against kMaxDepth before anything is read.
FilterNode nodeFromJson(const QJsonValue &json, const QStringList &fieldNames, int depth)
{
    if (!json.isObject() || depth > kMaxDepth)
        throw FilterFormatError();
    const QJsonObject o = json.toObject();
    // Whether the object has a "group" key decides group or condition; a condition object that has
    // one is read as a group.
    if (o.contains(QStringLiteral("group"))) {
        const QString name = o.value(QStringLiteral("group")).toString();
        const QJsonValue children = o.value(QStringLiteral("children"));
        if (!children.isArray())
            throw FilterFormatError();
        FilterNode group;
        bool known = false;
        for (const GroupName &g : kGroupNames) {
            if (name == QLatin1String(g.name)) {
                group.kind = g.kind;
                known = true;
            }
        }
        if (!known)
            throw FilterFormatError();
        for (const QJsonValue &child : children.toArray())
            group.children.push_back(nodeFromJson(child, fieldNames, depth + 1));
        return group;
    }
    const QJsonValue field = o.value(QStringLiteral("field"));
    const QJsonValue opName = o.value(QStringLiteral("op"));
    if (!field.isString() || !opName.isString())
        throw FilterFormatError();
    // An empty field name is rejected before the lookup, since columns without a field name may
    // appear in fieldNames as empty strings and would otherwise be found.
    const qsizetype column = field.toString().isEmpty() ? -1 : fieldNames.indexOf(field.toString());
    if (column < 0)
        throw FilterFormatError();
    const OpInfo *info = nullptr;
    for (const OpInfo &candidate : kOps) {
        if (opName.toString() == QLatin1String(candidate.fileName))
            info = &candidate;
    }
    if (!info)
        throw FilterFormatError();
    FilterNode c = FilterNode::condition(int(column), info->op);
    if (c.op == FilterOp::In || c.op == FilterOp::NotIn) {
        const QJsonValue values = o.value(QStringLiteral("values"));
        if (!values.isArray())
            throw FilterFormatError();
        // Null entries read back as blank values, which In then matches against blank rows.
        for (const QJsonValue &v : values.toArray())
            c.values.append(valueFromJson(v));
    } else if (operatorTakesValue(c.op)) {
        c.value = valueFromJson(o.value(QStringLiteral("value")));
        if (c.op == FilterOp::Between || c.op == FilterOp::NotBetween)
            c.value2 = valueFromJson(o.value(QStringLiteral("value2")));
    }
    return c;
}

} // namespace

Res operatorText(FilterOp op)
{
    return opInfo(op).text;
}

// The sixteen operators listed here leave out Between, In and the relative dates; the list is
// built once, on the first call.
const std::vector<FilterOp> &customFilterOperators()
{
    static const std::vector<FilterOp> ops = {
        FilterOp::Equal, FilterOp::NotEqual,
        FilterOp::Less, FilterOp::LessOrEqual, FilterOp::Greater, FilterOp::GreaterOrEqual,
        FilterOp::Like, FilterOp::NotLike,
        FilterOp::Blank, FilterOp::NotBlank,
        FilterOp::BeginsWith, FilterOp::NotBeginsWith,
        FilterOp::Contains, FilterOp::NotContains,
        FilterOp::EndsWith, FilterOp::NotEndsWith,
    };
    return ops;
}

// Between and In also return true here, though they use value2 or values besides value.
bool operatorTakesValue(FilterOp op)
{
    switch (op) {
    case FilterOp::Blank:
    case FilterOp::NotBlank:
    case FilterOp::Yesterday:
    case FilterOp::Today:
    case FilterOp::Tomorrow:
    case FilterOp::LastWeek:
    case FilterOp::ThisWeek:
    case FilterOp::NextWeek:
    case FilterOp::LastMonth:
    case FilterOp::ThisMonth:
    case FilterOp::NextMonth:
    case FilterOp::LastYear:
    case FilterOp::ThisYear:
    case FilterOp::NextYear:
        return false;
    default:
        return true;
    }
}

// The operators that test a row's display text rather than its typed value.
bool operatorTestsText(FilterOp op)
{
    switch (op) {
    case FilterOp::Like:
    case FilterOp::NotLike:
    case FilterOp::BeginsWith:
    case FilterOp::NotBeginsWith:
    case FilterOp::Contains:
    case FilterOp::NotContains:
    case FilterOp::EndsWith:
    case FilterOp::NotEndsWith:
        return true;
    default:
        return false;
    }
}

// A root that holds only empty groups also counts as empty.
bool FilterCriteria::isEmpty() const
{
    return !hasCondition(root);
}

// An inactive or empty filter passes every row without calling valueOf.
bool FilterCriteria::matches(const std::function<QVariant(int column)> &valueOf, const QDate &today) const
{
    if (!active || isEmpty())
        return true;
    return nodeMatches(root, valueOf, today);
}

// An empty filter shows its own resource text instead of an empty string.
QString FilterCriteria::text(const std::function<QString(int column)> &caption) const
{
    if (isEmpty())
        return resourceString(Res::GridFilterEmpty);
    return nodeText(root, caption, true);
}

void FilterCriteria::removeColumn(int column)
{
    removeColumnFrom(root, column);
}

const FilterNode *FilterCriteria::columnCondition(int column) const
{
    // Only a condition of the top level stands on its own: inside an OR of several
    // conditions, or under a NOT, it no longer says which rows the column shows.
    if (isNotGroup(root.kind) || (root.kind == FilterGroupKind::Or && root.children.size() > 1))
        return nullptr;
    // A column with two conditions, such as two bounds, has no single condition and gives null.
    std::vector<const FilterNode *> found;
    collectColumnConditions(root, column, found);
    if (found.size() != 1)
        return nullptr;
    // The one condition must be a direct child of the root; one nested in a group does not stand
    // on its own.
    for (const FilterNode &child : root.children) {
        if (&child == found.front())
            return found.front();
    }
    return nullptr;
}

void FilterCriteria::setColumnFilter(int column, const FilterNode &node)
{
    // The column's old conditions go first, so it ends with exactly one at the top level, the one
    // columnCondition will find.
    removeColumn(column);
    // A root without conditions is replaced by a plain And, which drops its empty groups and any
    // NOT or OR kind.
    if (!hasCondition(root)) {
        root = FilterNode::group(FilterGroupKind::And);
    } else if (root.kind != FilterGroupKind::And) {
        // An OR or NOT of the other conditions stays whole, and the column narrows it.
        FilterNode rest = std::move(root);
        root = FilterNode::group(FilterGroupKind::And);
        // Example: a root of Or(A, B) becomes And(Or(A, B), node), so the column's condition
        // narrows the rows the OR passes.
        root.children.push_back(std::move(rest));
    }
    root.children.push_back(node);
}

// Throws FilterFormatError through nodeToJson when a condition's column has no field name; nothing
// is returned then.
QByteArray FilterCriteria::save(const QStringList &fieldNames) const
{
    const QJsonObject document{
        {QStringLiteral("format"), QString::fromLatin1(kFormatName)},
        {QStringLiteral("version"), kFormatVersion},
        {QStringLiteral("active"), active},
        {QStringLiteral("root"), nodeToJson(root, fieldNames)},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The header must name this format, carry this version and a boolean active flag, and the root
// must be a group; failing any of these throws FilterFormatError.
FilterCriteria FilterCriteria::load(const QByteArray &bytes, const QStringList &fieldNames)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FilterFormatError();
    const QJsonObject o = document.object();
    // toInt(-1) makes a missing or non-integer version fail the check.
    if (o.value(QStringLiteral("format")).toString() != QLatin1String(kFormatName)
        || o.value(QStringLiteral("version")).toInt(-1) != kFormatVersion
        || !o.value(QStringLiteral("active")).isBool())
        throw FilterFormatError();
    FilterCriteria criteria;
    criteria.active = o.value(QStringLiteral("active")).toBool();
    criteria.root = nodeFromJson(o.value(QStringLiteral("root")), fieldNames, 0);
    if (!criteria.root.isGroup)
        throw FilterFormatError();
    return criteria;
}

// Dates and times use the program's display formats; other types use toString, so a bool reads
// "true" or "false".
QString filterValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return data::programDate(value.toDate());
    case QMetaType::QDateTime: return data::programDateTime(value.toDateTime());
    case QMetaType::QTime: return data::programTime(value.toTime());
    default: return value.toString();
    }
}

// Empty text gives a null value with ok set true, so an empty box means a blank value rather than
// an error.
QVariant filterValueFromText(const QString &text, FilterValueKind kind, bool *ok)
{
    *ok = true;
    if (text.isEmpty())
        return {};
    switch (kind) {
    case FilterValueKind::Text:
        return text;
    // Integers are tried first: " 12 " gives the long long 12, "1.5" fails that and gives the
    // double 1.5, "abc" fails both.
    case FilterValueKind::Number: {
        const QString t = text.trimmed();
        const qlonglong n = t.toLongLong(ok);
        if (*ok)
            return n;
        const double d = t.toDouble(ok);
        return *ok ? QVariant(d) : QVariant();
    }
    case FilterValueKind::Date: {
        const QDate d = data::parseProgramDateTime(text).date();
        *ok = d.isValid();
        return *ok ? QVariant(d) : QVariant();
    }
    case FilterValueKind::DateTime: {
        const QDateTime moment = data::parseProgramDateTime(text);
        *ok = moment.isValid();
        if (!*ok)
            return {};
        // A date alone stands for the whole day.
        return text.contains(QLatin1Char(':')) ? QVariant(moment) : QVariant(moment.date());
    }
    case FilterValueKind::Time: {
        // Times are read with the stored format, the same parser timeOf uses.
        const QTime t = data::parseStoredTime(text);
        *ok = t.isValid();
        return *ok ? QVariant(t) : QVariant();
    }
    case FilterValueKind::Check: {
        const std::optional<bool> b = boolFromText(text);
        *ok = b.has_value();
        return b ? QVariant(*b) : QVariant();
    }
    }
    *ok = false;
    // Reached only for a kind value outside the listed ones; ok is false then.
    return {};
}

} // namespace controls
