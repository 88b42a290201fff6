/*
 * Maps a declared column type to a FieldKind by testing its trimmed, upper-cased text against
 * fixed words in a fixed order, so the first test that matches decides the kind. An empty text
 * gives Untyped, and so does any text that no test matches.
 */
#include "Field.h"

namespace data {

FieldKind fieldKindOf(const QString &declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    if (t.isEmpty())
        return FieldKind::Untyped;
    if (t == QLatin1String("YESNO") || t.startsWith(QLatin1String("BOOL")) || t == QLatin1String("BIT"))
        return FieldKind::Boolean;
    // DATETIME and TIMESTAMP are tested before DATE and TIME, which they also start with. Without
    // this order, "DATETIME" would read as a Date and "TIMESTAMP" as a Time.
    if (t.startsWith(QLatin1String("DATETIME")) || t.startsWith(QLatin1String("TIMESTAMP")))
        return FieldKind::DateTime;
    if (t.startsWith(QLatin1String("DATE")))
        return FieldKind::Date;
    if (t.startsWith(QLatin1String("TIME")))
        return FieldKind::Time;
    // INT is tested before the text and real tests, so "BIGINT" and "INTEGER" give Integer.
    if (t.contains(QLatin1String("INT")))
        return FieldKind::Integer;
    // LONGTEXT must come before the TEXT test, which "LONGTEXT" would also pass.
    if (t.contains(QLatin1String("LONGTEXT")) || t.contains(QLatin1String("MEMO")))
        return FieldKind::Memo;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return FieldKind::Text;
    if (t.contains(QLatin1String("BLOB")))
        return FieldKind::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC")))
        return FieldKind::Real;
    return FieldKind::Untyped;
}

} // namespace data
