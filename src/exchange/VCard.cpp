/*
 * Writes one contact as a vCard 3.0 or 4.0 and reads contacts back from a stream of vCards of any
 * version. Writing escapes each field and appends it as a folded UTF-8 content line. Reading goes
 * line by line: readVCards unfolds physical lines into logical ones, parseLine splits each into a
 * Property, and the properties between BEGIN:VCARD and END:VCARD collect in a CardBuilder. Its
 * build() maps them onto the twenty fields and moves a second, different value for a filled field
 * into the notes. Each finished card goes to the caller's `take` callback, and each unreadable
 * line becomes a Problem.
 */
#include "VCard.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace exchange {

namespace {

// ---- writing ----

QString escapedText(const QString &text)
{
    // Backslash, comma and semicolon get a backslash in front, a line feed becomes "\n" and a
    // carriage return is dropped; "A,B\r\nC" gives "A\,B\nC".
    const auto special = [](QChar c) { return c == u'\\' || c == u',' || c == u';' || c == u'\n' || c == u'\r'; };
    if (std::none_of(text.begin(), text.end(), special))
        return text; // most values: nothing to escape, no copy
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u',' || c == u';')
            out += u'\\';
        if (c == u'\n') {
            out += QStringLiteral("\\n");
            continue;
        }
        if (c == u'\r')
            continue;
        out += c;
    }
    return out;
}

// A content line in UTF-8, folded at 75 bytes without splitting a character.
void appendLine(QByteArray &out, const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    qsizetype at = 0;
    bool first = true;
    while (at < bytes.size()) {
        // The first physical line holds 75 bytes and each continuation holds 74 after its leading
        // space, so no line is longer than 75 bytes before the CRLF.
        const qsizetype room = first ? 75 : 74;
        qsizetype end = std::min(bytes.size(), at + room);
        // This backs end up to the lead byte of a multi-byte character. For example, with a 3-byte
        // Han character at bytes 73 to 75, end moves from 75 to 73, and that line holds 73 bytes.
        while (end < bytes.size() && end > at && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end; // a continuation byte: the character goes to the next line
        if (!first)
            out += ' ';
        out += bytes.mid(at, end - at);
        out += "\r\n";
        at = end;
        first = false;
    }
    // The loop writes nothing for an empty text, so this still ends it with one line break.
    if (bytes.isEmpty())
        out += "\r\n";
}

bool hasHan(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// Surnames of two characters, so that N splits such a name right.
const QStringList &compoundSurnames()
{
    static const QStringList names = {
        QStringLiteral("欧阳"), QStringLiteral("司马"), QStringLiteral("上官"), QStringLiteral("诸葛"), QStringLiteral("东方"),
        QStringLiteral("皇甫"), QStringLiteral("尉迟"), QStringLiteral("公孙"), QStringLiteral("长孙"), QStringLiteral("慕容"),
        QStringLiteral("令狐"), QStringLiteral("司徒"), QStringLiteral("夏侯"), QStringLiteral("轩辕"), QStringLiteral("端木")};
    return names;
}

// N's family and given parts of a name.
std::pair<QString, QString> splitName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // For a Han name without a space, a compound surname is tried first, then the first character:
    // "欧阳修" gives {"欧阳","修"}, "王小明" gives {"王","小明"}, and a bare "欧阳" falls through to {"欧","阳"}.
    if (hasHan(trimmed) && !trimmed.contains(u' ')) {
        for (const QString &surname : compoundSurnames())
            if (trimmed.startsWith(surname) && trimmed.size() > surname.size())
                return {surname, trimmed.mid(surname.size())};
        return trimmed.size() > 1 ? std::pair{trimmed.left(1), trimmed.mid(1)} : std::pair{trimmed, QString()};
    }
    // A Latin name splits at its last space, with the family name last: "Mary Ann Lee" gives
    // {"Lee","Mary Ann"}. A name without a space is all family name.
    const qsizetype space = trimmed.lastIndexOf(u' ');
    return space < 0 ? std::pair{trimmed, QString()} : std::pair{trimmed.mid(space + 1), trimmed.left(space)};
}

// ---- reading ----

struct Property {
    QString group; // "item1" of "item1.TEL", lower case
    QString name;  // upper case
    QStringList types; // lower case, from TYPE=a,b and bare 2.1 types
    QMultiHash<QString, QString> params; // upper-case names
    QString value; // decoded, not yet unescaped
};

// "=41" becomes the byte 0x41. An "=" not followed by two hex digits and not by a line end is kept
// as it is.
QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out += char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
        } else if (in[i] == '=' && i + 1 < in.size() && (in[i + 1] == '\r' || in[i + 1] == '\n')) {
            ++i; // a soft line break left inside
        } else {
            out += in[i];
        }
    }
    return out;
}

// An empty or UTF-8 charset, or a name the decoder does not know, is read as UTF-8. Any other
// named charset, such as CHARSET=GBK from 2.1 cards, goes through its decoder.
QString decodeCharset(const QByteArray &bytes, const QString &charset)
{
    if (charset.isEmpty() || charset.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

// Splits at `separator` not escaped by a backslash; the parts stay escaped.
QStringList splitUnescaped(const QString &value, QChar separator)
{
    // An escaped pair is copied whole, so "a\;b;c" gives ["a\;b","c"]. The result always has at
    // least one part, and a trailing separator adds an empty last part.
    QStringList parts;
    QString part;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            part += value[i];
            part += value[++i];
        } else if (value[i] == separator) {
            parts << part;
            part.clear();
        } else {
            part += value[i];
        }
    }
    parts << part;
    return parts;
}

QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // "\n" and "\N" become a line feed and any other escaped character stands for itself ("\,"
    // gives ","). A lone final backslash is kept.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            out += (next == u'n' || next == u'N') ? QChar(u'\n') : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

// "item1.TEL;TYPE=cell,voice;CHARSET=GBK:..." taken apart; the value still as bytes.
std::optional<Property> parseLine(const QByteArray &line)
{
    // The colon that ends the name and parameters is the first one outside quotes.
    qsizetype colon = -1;
    // Quotes toggle, so a colon inside a quoted parameter value does not end the head.
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    // There is no property without a colon or without a name before it.
    if (colon <= 0)
        return std::nullopt;
    const QString head = QString::fromUtf8(line.left(colon));
    QByteArray raw = line.mid(colon + 1);
    QStringList parts = head.split(u';');
    Property property;
    QString name = parts.takeFirst().trimmed();
    // The group prefix comes off first: "item1.TEL" gives group "item1" and name "TEL".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        property.group = name.left(dot).toLower();
        name = name.mid(dot + 1);
    }
    property.name = name.toUpper();
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0) {
            // 2.1: a bare type (CELL, HOME) or encoding (QUOTED-PRINTABLE)
            const QString bare = part.trimmed().toUpper();
            if (bare == QLatin1String("QUOTED-PRINTABLE") || bare == QLatin1String("BASE64") || bare == QLatin1String("B"))
                property.params.insert(QStringLiteral("ENCODING"), bare);
            else if (!bare.isEmpty())
                property.types << bare.toLower();
            continue;
        }
        const QString key = part.left(equals).trimmed().toUpper();
        QString value = part.mid(equals + 1).trimmed();
        // One pair of enclosing quotes is removed from a parameter value.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        // TYPE can list several types, and repeated TYPE parameters add up in the same list.
        if (key == QLatin1String("TYPE")) {
            for (const QString &type : value.split(u',', Qt::SkipEmptyParts))
                property.types << type.trimmed().toLower();
        } else {
            property.params.insert(key, value);
        }
    }
    // The transfer encoding is undone on the bytes before the charset is applied, so
    // quoted-printable GBK bytes decode right.
    const QString encoding = property.params.value(QStringLiteral("ENCODING")).toUpper();
    if (encoding == QLatin1String("B") || encoding == QLatin1String("BASE64"))
        raw = QByteArray(); // pictures and keys: not kept
    else if (encoding == QLatin1String("QUOTED-PRINTABLE"))
        raw = decodeQuotedPrintable(raw);
    property.value = decodeCharset(raw, property.params.value(QStringLiteral("CHARSET")));
    return property;
}

// A date as stored (YYYY-MM-DD) from BDAY's forms (19800102, 1980-01-02, with a time
// after it or not); empty when it has no full date.
QString storedBirthday(const QString &value)
{
    const QString text = value.trimmed();
    int digits[8];
    int count = 0;
    // This collects up to eight digits and allows a hyphen only after the fourth or sixth.
    // "1980-01-02T08:00" stops at 19800102, while "--0102" breaks at once and gives nothing.
    for (qsizetype i = 0; i < text.size() && count < 8; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            digits[count++] = c.unicode() - u'0';
        else if (!(c == u'-' && (count == 4 || count == 6)))
            break;
    }
    if (count < 8)
        return {};
    const QDate date(digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3], digits[4] * 10 + digits[5],
                     digits[6] * 10 + digits[7]);
    // Eight digits that make no real day, such as 19800231, give an empty string.
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// An address from ADR's parts: as written when only the street part is filled (as we
// write it); else big to small for Chinese (country, region, city, street), small to
// big otherwise.
QString addressOf(const QString &value)
{
    QStringList parts;
    for (const QString &part : splitUnescaped(value, u';'))
        parts << unescaped(part).trimmed();
    // The list is padded to ADR's seven parts: box, extended, street, city, region, postal code,
    // country.
    while (parts.size() < 7)
        parts << QString();
    const QString &box = parts[0], &extended = parts[1], &street = parts[2], &city = parts[3], &region = parts[4],
                  &postal = parts[5], &country = parts[6];
    QStringList present;
    for (const QString &part : parts)
        if (!part.isEmpty())
            present << part;
    // A single filled part is returned as is, which is how writeVCard stores a whole address in
    // the street part.
    if (present.size() == 1)
        return present.front();
    // Han parts are concatenated without separators, country first, with the postal code after a
    // space. Country 中国, city 上海市 and street 南京路1号 give "中国上海市南京路1号".
    if (hasHan(present.join(QString()))) {
        QString joined;
        for (const QString *part : {&country, &region, &city, &street, &extended, &box})
            joined += *part;
        return postal.isEmpty() ? joined : joined + u' ' + postal;
    }
    QStringList ordered;
    for (const QString *part : {&box, &extended, &street, &city, &region, &postal, &country})
        if (!part->isEmpty())
            ordered << *part;
    return ordered.join(QStringLiteral(", "));
}

// A card's properties gathered, then mapped onto the contact's fields.
class CardBuilder {
public:
    // Properties are kept whole until build(), so labelOf can find the X-ABLabel of the same item
    // group, wherever it stands in the card.
    void add(const Property &property) { properties_.push_back(property); }
    bool empty() const { return properties_.empty(); }
    Contact build();

private:
    // Puts `value` into `field` when it is empty, else into the notes under `label`.
    void put(Contact &contact, ContactField field, const QString &value, const QString &label);
    void note(const QString &label, const QString &value);
    QString labelOf(const Property &property) const; // an item group's X-ABLabel, lower case
    void putPhone(Contact &contact, const Property &property, const QString &value);

    std::vector<Property> properties_;
    // Labelled leftovers that fit no field, added after the Notes field when build() ends.
    QStringList notes_;
};

void CardBuilder::note(const QString &label, const QString &value)
{
    // Blank values are not noted; others are kept as "label：value", trimmed.
    if (!value.trimmed().isEmpty())
        notes_ << label + QStringLiteral("：") + value.trimmed();
}

void CardBuilder::put(Contact &contact, ContactField field, const QString &value, const QString &label)
{
    if (value.trimmed().isEmpty())
        return;
    // The first non-blank value fills the field. A later different value goes to the notes, and a
    // repeat of the same value is dropped.
    if (contact[field].isEmpty())
        contact[field] = value.trimmed();
    else if (contact[field] != value.trimmed())
        note(label, value);
}

QString CardBuilder::labelOf(const Property &property) const
{
    if (property.group.isEmpty())
        return {};
    for (const Property &other : properties_)
        if (other.group == property.group && other.name == QLatin1String("X-ABLABEL"))
            return unescaped(other.value).remove(QStringLiteral("_$!<")).remove(QStringLiteral(">!$_")).toLower();
    return {};
}

void CardBuilder::putPhone(Contact &contact, const Property &property, const QString &value)
{
    const QStringList &types = property.types;
    const QString label = labelOf(property);
    const auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names)
            if (types.contains(QLatin1String(name)) || label.contains(QLatin1String(name)))
                return true;
        return false;
    };
    const bool fax = is({"fax"}) || label.contains(QStringLiteral("传真"));
    const bool cell = is({"cell", "mobile", "iphone"}) || label.contains(QStringLiteral("手机"));
    const bool home = is({"home"}) || label.contains(QStringLiteral("家")) || label.contains(QStringLiteral("住宅"));
    const bool work = is({"work"}) || label.contains(QStringLiteral("工作")) || label.contains(QStringLiteral("公司"));
    // The checks run in the order fax, cell, home, work. Untyped numbers fill Mobile, then
    // CompanyPhone, then HomePhone, and a fourth untyped number that differs goes to the notes.
    ContactField field = ContactField::Mobile;
    if (fax)
        field = ContactField::Fax;
    else if (cell)
        field = ContactField::Mobile;
    else if (home)
        field = ContactField::HomePhone;
    else if (work)
        field = ContactField::CompanyPhone;
    else if (!contact[ContactField::Mobile].isEmpty())
        field = contact[ContactField::CompanyPhone].isEmpty() ? ContactField::CompanyPhone : ContactField::HomePhone;
    put(contact, field, value, QStringLiteral("电话"));
}

Contact CardBuilder::build()
{
    Contact contact;
    QString formatted;
    QString structuredName;
    QString phonetic;
    // Properties are handled in file order, so the first value of each kind wins its field.
    for (const Property &property : properties_) {
        const QString &name = property.name;
        const QString text = unescaped(property.value);
        if (name == QLatin1String("FN")) {
            formatted = text.trimmed();
        } else if (name == QLatin1String("N")) {
            // N is split on the raw value so that escaped semicolons stay inside a part.
            const QStringList parts = splitUnescaped(property.value, u';');
            const QString family = unescaped(parts.value(0)).trimmed();
            const QString given = unescaped(parts.value(1)).trimmed();
            // Han or one-part names are joined without a space ("王" and "小明" give "王小明"); Latin
            // ones become "given family".
            structuredName = hasHan(family + given) || given.isEmpty() || family.isEmpty()
                ? family + given
                : given + u' ' + family;
        } else if (name == QLatin1String("X-PHONETIC-FIRST-NAME") || name == QLatin1String("X-PHONETIC-LAST-NAME")) {
            // The first name is put in front and the last name behind, so either order gives
            // "first last"; the extra spaces go at the simplified() call below.
            phonetic = name.endsWith(QLatin1String("FIRST-NAME")) ? text.trimmed() + u' ' + phonetic
                                                                  : phonetic + u' ' + text.trimmed();
        } else if (name == QLatin1String("X-ORCHIDVALE-ENGLISH-NAME")) {
            put(contact, ContactField::EnglishName, text, QStringLiteral("英文名"));
        } else if (name == QLatin1String("GENDER") || name == QLatin1String("X-GENDER") || name == QLatin1String("X-SEX")) {
            // Only the first ';' part counts, so vCard 4's "M;..." is read as "m".
            const QString sex = text.section(u';', 0, 0).trimmed().toLower();
            if (sex == QLatin1String("m") || sex == QLatin1String("male") || sex == QStringLiteral("男"))
                put(contact, ContactField::Sex, QStringLiteral("男"), QStringLiteral("性别"));
            else if (sex == QLatin1String("f") || sex == QLatin1String("female") || sex == QStringLiteral("女"))
                put(contact, ContactField::Sex, QStringLiteral("女"), QStringLiteral("性别"));
        } else if (name == QLatin1String("BDAY")) {
            // A birthday that is no full date is not lost: it goes to the notes.
            const QString stored = storedBirthday(text);
            if (stored.isEmpty())
                note(QStringLiteral("生日"), text);
            else
                put(contact, ContactField::Birthday, stored, QStringLiteral("生日"));
        } else if (name == QLatin1String("ORG")) {
            // The first non-blank unit is the company and the rest, joined by spaces, the
            // department: "公司;销售部;华东组" gives department "销售部 华东组".
            QStringList units;
            for (const QString &part : splitUnescaped(property.value, u';'))
                if (!unescaped(part).trimmed().isEmpty())
                    units << unescaped(part).trimmed();
            if (!units.isEmpty()) {
                put(contact, ContactField::Company, units.takeFirst(), QStringLiteral("单位"));
                put(contact, ContactField::Department, units.join(u' '), QStringLiteral("部门"));
            }
        } else if (name == QLatin1String("TITLE")) {
            put(contact, ContactField::Title, text, QStringLiteral("职务"));
        } else if (name == QLatin1String("ROLE")) {
            note(QStringLiteral("角色"), text);
        } else if (name == QLatin1String("EMAIL")) {
            put(contact, ContactField::Email, text, QStringLiteral("电子邮件"));
        } else if (name == QLatin1String("URL")) {
            put(contact, ContactField::Web, text, QStringLiteral("网址"));
        } else if (name == QLatin1String("TEL")) {
            // vCard 4 may write a number as a "tel:" URI; the scheme is dropped.
            putPhone(contact, property, text.startsWith(QLatin1String("tel:")) ? text.mid(4) : text);
        } else if (name == QLatin1String("X-QQ")) {
            put(contact, ContactField::QQ, text, QStringLiteral("QQ"));
        } else if (name == QLatin1String("X-MSN") || name == QLatin1String("X-MS-IMADDRESS")) {
            put(contact, ContactField::MSN, text, QStringLiteral("MSN"));
        } else if (name == QLatin1String("IMPP")) {
            // The service comes from X-SERVICE-TYPE and from the URI scheme together.
            // X-SERVICE-TYPE=QQ with "x-apple:12345" puts 12345 into QQ.
            const QString service = (property.params.value(QStringLiteral("X-SERVICE-TYPE")) + u' ' + text.section(u':', 0, 0)).toLower();
            const QString handle = text.contains(u':') ? text.section(u':', 1) : text;
            if (service.contains(QLatin1String("qq")))
                put(contact, ContactField::QQ, handle, QStringLiteral("QQ"));
            else if (service.contains(QLatin1String("msn")))
                put(contact, ContactField::MSN, handle, QStringLiteral("MSN"));
            else
                note(QStringLiteral("即时通讯"), text);
        } else if (name == QLatin1String("X-ORCHIDVALE-ID-NUMBER")) {
            put(contact, ContactField::IdNumber, text, QStringLiteral("身份证号"));
        } else if (name == QLatin1String("X-ORCHIDVALE-HOBBIES")) {
            put(contact, ContactField::Hobbies, text, QStringLiteral("个人爱好"));
        } else if (name == QLatin1String("ADR")) {
            const QString address = addressOf(property.value);
            const QString label = labelOf(property);
            const bool home = property.types.contains(QLatin1String("home")) || label.contains(QLatin1String("home"))
                || label.contains(QStringLiteral("家")) || label.contains(QStringLiteral("住宅"));
            const bool work = property.types.contains(QLatin1String("work")) || label.contains(QLatin1String("work"));
            // An address that is neither home nor work goes to CompanyAddress while that is empty,
            // and to HomeAddress after that.
            const ContactField field = home ? ContactField::HomeAddress
                : (work || contact[ContactField::CompanyAddress].isEmpty()) ? ContactField::CompanyAddress
                                                                           : ContactField::HomeAddress;
            put(contact, field, address, QStringLiteral("地址"));
        } else if (name == QLatin1String("NOTE")) {
            put(contact, ContactField::Notes, text, QStringLiteral("备注"));
        } else if (name == QLatin1String("NICKNAME")) {
            note(QStringLiteral("昵称"), text);
        } else if (name == QLatin1String("CATEGORIES")) {
            // Unescaping after the split turns the "\," written inside a group name back into a
            // comma, so the first category is the whole path.
            const QStringList categories = splitUnescaped(property.value, u',');
            if (contact.group.isEmpty() && !categories.isEmpty())
                contact.group = splitGroupPath(unescaped(categories.front()));
            // The category taken as the group is skipped; every other category goes to the notes.
            for (qsizetype i = contact.group.isEmpty() ? 0 : 1; i < categories.size(); ++i)
                note(QStringLiteral("分类"), unescaped(categories[i]));
        }
        // Anything else (photos, sounds, keys, revisions, other X- properties) is not a
        // contact's: left out.
    }
    // The name: a Chinese one before a Latin one, which then is the English name.
    QString latin;
    // A Latin FN with a Han N takes the N as the name and keeps FN as the English name. FN
    // "Xiaoming Wang" with N "王;小明" gives Name "王小明".
    if (!formatted.isEmpty() && !hasHan(formatted) && hasHan(structuredName)) {
        contact[ContactField::Name] = structuredName;
        latin = formatted;
    } else {
        contact[ContactField::Name] = !formatted.isEmpty() ? formatted : structuredName;
    }
    // Without such a Latin FN, the phonetic names serve as the English name.
    if (latin.isEmpty())
        latin = phonetic.simplified();
    // This goes through put, so an X-ORCHIDVALE-ENGLISH-NAME read earlier keeps the field and a
    // different Latin name goes to the notes.
    put(contact, ContactField::EnglishName, latin, QStringLiteral("英文名"));
    if (!notes_.isEmpty()) {
        QString &notes = contact[ContactField::Notes];
        // The collected notes come after any NOTE text, one per line.
        notes = notes.isEmpty() ? notes_.join(u'\n') : notes + u'\n' + notes_.join(u'\n');
    }
    return contact;
}

bool isEmptyContact(const Contact &contact)
{
    // Only the twenty fields count, so a card that holds nothing but CATEGORIES is empty.
    for (const QString &field : contact.fields)
        if (!field.isEmpty())
            return false;
    return true;
}

} // namespace

QByteArray writeVCard(const Contact &c, VCardVersion version)
{
    const bool v4 = version == VCardVersion::V4;
    QByteArray out;
    const auto line = [&out](const QString &text) { appendLine(out, text); };
    const auto text = [&c](ContactField field) { return escapedText(c[field]); };
    const auto has = [&c](ContactField field) { return !c[field].trimmed().isEmpty(); };
    line(QStringLiteral("BEGIN:VCARD"));
    line(v4 ? QStringLiteral("VERSION:4.0") : QStringLiteral("VERSION:3.0"));
    // FN is written even for an empty name; N follows with splitName's parts and its other three
    // parts left empty.
    line(QStringLiteral("FN:") + text(ContactField::Name));
    const auto [family, given] = splitName(c[ContactField::Name]);
    line(QStringLiteral("N:%1;%2;;;").arg(escapedText(family), escapedText(given)));
    if (has(ContactField::EnglishName))
        line(QStringLiteral("X-ORCHIDVALE-ENGLISH-NAME:") + text(ContactField::EnglishName));
    if (has(ContactField::Sex)) {
        const bool male = c[ContactField::Sex] == QStringLiteral("男");
        const bool female = c[ContactField::Sex] == QStringLiteral("女");
        // vCard 4 GENDER takes only M or F, so any other text, and every sex in 3.0, goes into
        // X-GENDER.
        if (v4 && (male || female))
            line(QStringLiteral("GENDER:") + (male ? u'M' : u'F'));
        else
            line(QStringLiteral("X-GENDER:") + (male ? QStringLiteral("Male") : female ? QStringLiteral("Female") : text(ContactField::Sex)));
    }
    if (has(ContactField::Birthday)) {
        // BDAY is written only for a full, valid date; any other text is kept in an X- property
        // that the reader here passes over.
        if (!storedBirthday(c[ContactField::Birthday]).isEmpty())
            line(QStringLiteral("BDAY:") + storedBirthday(c[ContactField::Birthday]));
        else
            line(QStringLiteral("X-ORCHIDVALE-BIRTHDAY:") + text(ContactField::Birthday));
    }
    if (has(ContactField::Company) || has(ContactField::Department))
        line(QStringLiteral("ORG:") + text(ContactField::Company)
             + (has(ContactField::Department) ? u';' + text(ContactField::Department) : QString()));
    if (has(ContactField::Title))
        line(QStringLiteral("TITLE:") + text(ContactField::Title));
    if (has(ContactField::Email))
        line((v4 ? QStringLiteral("EMAIL:") : QStringLiteral("EMAIL;TYPE=INTERNET:")) + text(ContactField::Email));
    if (has(ContactField::Web))
        line(QStringLiteral("URL:") + text(ContactField::Web));
    const struct {
        ContactField field;
        const char *types;
    } phones[] = {{ContactField::Mobile, "CELL"}, {ContactField::CompanyPhone, "WORK,VOICE"},
                  {ContactField::Fax, "WORK,FAX"}, {ContactField::HomePhone, "HOME,VOICE"}};
    // The types are written in lower case: "TEL;TYPE=work,voice:" in 3.0 and
    // "TEL;VALUE=text;TYPE=cell:" in 4.0.
    for (const auto &phone : phones)
        if (has(phone.field))
            line(QStringLiteral("TEL;%1TYPE=%2:").arg(v4 ? QStringLiteral("VALUE=text;") : QString(),
                                                      QString::fromLatin1(phone.types).toLower())
                 + text(phone.field));
    if (has(ContactField::QQ))
        line(QStringLiteral("X-QQ:") + text(ContactField::QQ));
    if (has(ContactField::MSN))
        line(QStringLiteral("X-MSN:") + text(ContactField::MSN));
    if (has(ContactField::IdNumber))
        line(QStringLiteral("X-ORCHIDVALE-ID-NUMBER:") + text(ContactField::IdNumber));
    // The whole address goes into the street part, the third of seven, which addressOf hands back
    // unchanged.
    if (has(ContactField::CompanyAddress))
        line(QStringLiteral("ADR;TYPE=work:;;%1;;;;").arg(text(ContactField::CompanyAddress)));
    if (has(ContactField::HomeAddress))
        line(QStringLiteral("ADR;TYPE=home:;;%1;;;;").arg(text(ContactField::HomeAddress)));
    if (has(ContactField::Hobbies))
        line(QStringLiteral("X-ORCHIDVALE-HOBBIES:") + text(ContactField::Hobbies));
    if (has(ContactField::Notes))
        line(QStringLiteral("NOTE:") + text(ContactField::Notes));
    // The path is joined first and then escaped, so a comma in a group name becomes "\," and the
    // path stays one category.
    if (!c.group.isEmpty())
        line(QStringLiteral("CATEGORIES:") + escapedText(joinGroupPath(c.group)));
    line(QStringLiteral("END:VCARD"));
    return out;
}

void readVCards(QIODevice &device, const std::function<void(Contact &&contact, qint64 line)> &take,
                std::vector<Problem> &problems, const std::function<bool()> &cancelled)
{
    // Set between BEGIN:VCARD and its END; properties outside a card are reported, not kept.
    std::optional<CardBuilder> card;
    qint64 cardLine = 0;
    QByteArray logical; // the content line being unfolded
    qint64 logicalLine = 0;
    // True while a quoted-printable value ended in "=", meaning the next physical line continues
    // it as it is.
    bool quotedPrintable = false;
    qint64 lineNumber = 0;

    // One buffer for every line: a line is seldom long, the limit is.
    std::vector<char> buffer(size_t(kLongestLine) + 1);
    const auto readLine = [&] {
        const qint64 read = device.readLine(buffer.data(), qint64(buffer.size()));
        return read > 0 ? QByteArray(buffer.data(), read) : QByteArray();
    };
    const auto finishCard = [&](qint64 at, bool ended) {
        if (!card)
            return;
        Contact contact = card->build();
        if (!ended)
            addProblem(problems, cardLine, QStringLiteral("名片没有结束行（END:VCARD），已读入它前面的内容。"));
        // A card with no field filled is reported instead of being passed to `take`.
        if (isEmptyContact(contact))
            addProblem(problems, cardLine, QStringLiteral("名片里没有可以导入的内容。"));
        else
            take(std::move(contact), cardLine);
        card.reset();
        (void)at;
    };
    const auto handleLogical = [&]() {
        if (logical.trimmed().isEmpty())
            return;
        const std::optional<Property> property = parseLine(logical);
        if (!property) {
            if (card)
                addProblem(problems, logicalLine, QStringLiteral("无法读取这一行。"));
            else
                addProblem(problems, logicalLine, QStringLiteral("名片以外的内容，已略过。"));
            return;
        }
        // A BEGIN:VCARD while a card is open first finishes that card, reporting its missing END.
        if (property->name == QLatin1String("BEGIN") && property->value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            finishCard(logicalLine, false);
            card.emplace();
            cardLine = logicalLine;
            return;
        }
        if (property->name == QLatin1String("END") && property->value.trimmed().compare(QLatin1String("VCARD"), Qt::CaseInsensitive) == 0) {
            if (card)
                finishCard(logicalLine, true);
            else
                addProblem(problems, logicalLine, QStringLiteral("多余的结束行，已略过。"));
            return;
        }
        if (!card) {
            addProblem(problems, logicalLine, QStringLiteral("名片以外的内容，已略过。"));
            return;
        }
        card->add(*property);
    };

    while (!device.atEnd()) {
        // Cancelling stops before the next physical line. Contacts already passed to `take` stay
        // there, and an open card is dropped without a problem.
        if (cancelled && cancelled())
            return;
        QByteArray raw = readLine();
        ++lineNumber;
        // A line that fills the buffer without a line feed is too long. Its rest is read and
        // dropped piece by piece up to the next line feed, and the logical line in progress is
        // discarded.
        if (raw.size() >= kLongestLine && !raw.endsWith('\n')) {
            addProblem(problems, lineNumber, QStringLiteral("这一行太长（超过 1 MB），已略过。"));
            while (!device.atEnd() && !raw.endsWith('\n'))
                raw = readLine();
            logical.clear();
            quotedPrintable = false;
            continue;
        }
        if (raw.contains('\0')) {
            addProblem(problems, lineNumber, QStringLiteral("这一行不是文本，已略过。"));
            continue;
        }
        // Any mix of trailing CR and LF is removed, so LF-only files read the same.
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        // A UTF-8 byte order mark is removed only at the very start of the file.
        if (lineNumber == 1 && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        // A quoted-printable value ending in "=" goes on on the next line as it is.
        if (quotedPrintable) {
            logical += raw;
            quotedPrintable = logical.endsWith('=');
            if (quotedPrintable)
                logical.chop(1);
        } else if (!raw.isEmpty() && (raw[0] == ' ' || raw[0] == '\t') && !logical.isEmpty()) {
            logical += raw.mid(1);
        } else {
            // A new logical line begins only here, so the previous one is complete and handled
            // first. Quoted-printable is detected from the upper-cased head together with a
            // trailing "=".
            handleLogical();
            logical = raw;
            logicalLine = lineNumber;
            const QByteArray head = logical.left(logical.indexOf(':')).toUpper();
            quotedPrintable = head.contains("QUOTED-PRINTABLE") && logical.endsWith('=');
            if (quotedPrintable)
                logical.chop(1);
        }
        // The limit is applied to the unfolded line, so many short folded lines cannot build a
        // value larger than kLongestLine.
        if (logical.size() > kLongestLine) {
            addProblem(problems, logicalLine, QStringLiteral("这一项太长（超过 1 MB），已略过。"));
            logical.clear();
            quotedPrintable = false;
        }
    }
    // The last logical line is handled, and a card still open at the end of the data is finished
    // and reported as having no END line.
    handleLogical();
    finishCard(lineNumber, false);
}

} // namespace exchange
