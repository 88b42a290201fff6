/*
 * Reads contacts from comma-separated text and writes them in the program's own column layout.
 * Reading decodes the bytes through TextSource, which picks the encoding from the first chunk,
 * splits records in the RFC 4180 way with quoted cells that may span line breaks, takes the first
 * non-blank record as the header, and maps each header to a contact field, the group path, a
 * family or given name part, or the notes. Each later record becomes a Contact handed to take with
 * the line it began on; values that fit no field are kept in the notes. Writing puts a UTF-8
 * byte-order mark and the captions first, then one CRLF-ended row per contact.
 */
#include "Csv.h"

#include "VCard.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace exchange {

namespace {

// The captions our header row names the fields by, in ContactField order, then the group.
const QStringList &ownCaptions()
{
    // Twenty field captions, then the group caption; csvHeader writes them as the header row and
    // layoutOf indexes them by ContactField's value, so their order has to follow that enum.
    static const QStringList captions = {
        QStringLiteral("姓名"),     QStringLiteral("性别"),     QStringLiteral("英文名"),   QStringLiteral("出生日期"),
        QStringLiteral("工作单位"), QStringLiteral("部门"),     QStringLiteral("职务"),     QStringLiteral("电子邮件"),
        QStringLiteral("公司网站"), QStringLiteral("手机号码"), QStringLiteral("公司电话"), QStringLiteral("传真"),
        QStringLiteral("家庭电话"), QStringLiteral("QQ号"),     QStringLiteral("MSN"),      QStringLiteral("身份证号"),
        QStringLiteral("联系地址"), QStringLiteral("家庭地址"), QStringLiteral("个人爱好"), QStringLiteral("备注"),
        QStringLiteral("组别")};
    return captions;
}

// What a header column stands for.
enum class Column { Field, Group, FamilyName, GivenName, Other };
// field is meaningful only when column is Column::Field; the other kinds leave it at Name.
struct ColumnMeaning {
    Column column = Column::Other;
    ContactField field = ContactField::Name;
};

ColumnMeaning meaningOf(const QString &header)
{
    // Headers are compared after trimming, lower-casing and dropping spaces, underscores and
    // hyphens, so "E-mail Address" and "email_address" both become "emailaddress".
    const QString name = header.trimmed().toLower().remove(u' ').remove(u'_').remove(u'-');
    struct Known {
        ContactField field;
        std::initializer_list<const char16_t *> names;
    };
    static const Known known[] = {
        {ContactField::Name, {u"姓名", u"名字", u"名称", u"联系人", u"name", u"fullname", u"displayname", u"显示名称"}},
        {ContactField::Sex, {u"性别", u"gender", u"sex"}},
        {ContactField::EnglishName, {u"英文名", u"英文名字", u"englishname"}},
        {ContactField::Birthday, {u"出生日期", u"生日", u"birthday", u"dateofbirth"}},
        {ContactField::Company, {u"工作单位", u"公司", u"单位", u"公司名称", u"company", u"organization", u"organization1name", u"organisation"}},
        {ContactField::Department, {u"部门", u"department", u"organization1department"}},
        {ContactField::Title, {u"职务", u"职位", u"头衔", u"jobtitle", u"title", u"organization1title"}},
        {ContactField::Email, {u"电子邮件", u"邮箱", u"电子邮箱", u"email", u"emailaddress", u"e-mail", u"email1value", u"emailaddress1"}},
        {ContactField::Web, {u"公司网站", u"网址", u"网站", u"主页", u"webpage", u"website", u"web", u"website1value"}},
        {ContactField::Mobile, {u"手机号码", u"手机", u"移动电话", u"mobile", u"mobilephone", u"cell", u"cellphone", u"phone1value"}},
        {ContactField::CompanyPhone, {u"公司电话", u"办公电话", u"工作电话", u"单位电话", u"businessphone", u"workphone", u"phone2value"}},
        {ContactField::Fax, {u"传真", u"fax", u"businessfax", u"workfax"}},
        {ContactField::HomePhone, {u"家庭电话", u"住宅电话", u"homephone", u"phone3value"}},
        {ContactField::QQ, {u"qq", u"qq号", u"qq号码"}},
        {ContactField::MSN, {u"msn"}},
        {ContactField::IdNumber, {u"身份证号", u"身份证", u"身份证号码", u"idnumber"}},
        {ContactField::CompanyAddress, {u"联系地址", u"公司地址", u"工作地址", u"单位地址", u"businessaddress", u"businessstreet", u"workaddress", u"address1formatted"}},
        {ContactField::HomeAddress, {u"家庭地址", u"住宅地址", u"homeaddress", u"homestreet"}},
        {ContactField::Hobbies, {u"个人爱好", u"爱好", u"hobbies"}},
        {ContactField::Notes, {u"备注", u"notes", u"note", u"comments"}},
    };
    for (const Known &k : known)
        for (const char16_t *candidate : k.names)
            if (name == QString::fromUtf16(candidate).remove(u'-'))
                return {Column::Field, k.field};
    // Group and name-part names are tried only after all field names, so a header both could match
    // counts as the field.
    for (const char16_t *candidate : {u"组别", u"分组", u"群组", u"分类", u"categories", u"groupmembership", u"group"})
        if (name == QString::fromUtf16(candidate))
            return {Column::Group, ContactField::Name};
    for (const char16_t *candidate : {u"姓", u"姓氏", u"lastname", u"familyname", u"surname"})
        if (name == QString::fromUtf16(candidate))
            return {Column::FamilyName, ContactField::Name};
    for (const char16_t *candidate : {u"名", u"firstname", u"givenname"})
        if (name == QString::fromUtf16(candidate))
            return {Column::GivenName, ContactField::Name};
    // An unknown header gives Column::Other, whose values go into the notes under that header.
    return {};
}

QString quoted(const QString &value)
{
    // A value stays bare unless it holds a comma, quote or line break, or has whitespace at either
    // end; otherwise it is quoted with each inner quote doubled, so a"b is written as "a""b".
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r')
        && value.trimmed() == value)
        return value;
    QString escaped = value;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString storedDate(const QString &value)
{
    // Accepts year, month and day joined by -, /, . or the Chinese markers, so "1990年3月7日" and
    // "1990/3/7" both give 1990-03-07; text after the day is ignored, and an impossible date such
    // as 2001-02-30 gives an empty result.
    static const QRegularExpression dated(QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?"));
    const QRegularExpressionMatch match = dated.match(value.trimmed());
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// True as soon as one character is in the Han script; the name joining below uses it to choose the
// order.
bool hasHan(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// The text of the file, decoded as its bytes say, handed out piece by piece.
class TextSource {
public:
    explicit TextSource(QIODevice &device) : device_(device) {}

    // The encoding found, once the first piece was read.
    QString encoding() const { return QString::fromLatin1(encoding_); }

    // The next piece of text; empty at the end.
    QString next()
    {
        // At most one chunk per call; the decoder keeps its state between calls, so a multibyte
        // character cut at a chunk edge is completed on the next call.
        const QByteArray bytes = device_.read(kChunk);
        // The first chunk settles the encoding for the whole file, and a UTF-8 byte-order mark is
        // cut off before decoding.
        if (!decoder_) {
            encoding_ = encodingOf(bytes);
            decoder_.emplace(encoding_);
            if (bytes.startsWith("\xEF\xBB\xBF"))
                return decoder_->decode(bytes.mid(3));
        }
        // An empty read means the end, which the caller sees as an empty string.
        return bytes.isEmpty() ? QString() : decoder_->decode(bytes);
    }

private:
    // Both the read size and how much of the start the encoding guess looks at.
    static constexpr qint64 kChunk = 64 * 1024;

    // UTF-16 or UTF-8 by their marks; else UTF-8 when the start reads as UTF-8, else the
    // national standard that includes GBK and GB2312.
    static const char *encodingOf(const QByteArray &start)
    {
        if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
            return "UTF-16";
        if (start.startsWith("\xEF\xBB\xBF"))
            return "UTF-8";
        // Stateless, so its error flag speaks of this start alone.
        QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // A character cut at the chunk's end is no error: look at the start only.
        qsizetype end = start.size();
        qsizetype lead = end;
        // Steps back over at most three continuation bytes (10xxxxxx) at the end to reach the last
        // lead byte.
        while (lead > 0 && end - lead < 3 && (static_cast<unsigned char>(start[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const auto first = static_cast<unsigned char>(start[lead - 1]);
            // The lead byte gives the sequence length; if fewer bytes follow it than it needs, the
            // cut sequence is left out of the probe. A chunk ending in E4 B8 stops at E4, which
            // needs 3 bytes with only 2 present, so end moves back by 2.
            const qsizetype needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (end - (lead - 1) < needed)
                end = lead - 1;
        }
        const QString decoded = probe.decode(start.left(end)); // decoding happens on conversion
        // Invalid UTF-8 in the start, or a decoded replacement character, makes the file GB18030;
        // plain ASCII stays UTF-8.
        return probe.hasError() || decoded.contains(QChar::ReplacementCharacter) ? "GB18030" : "UTF-8";
    }

    QIODevice &device_;
    // UTF-8 until the first read sets it, which is what encoding() reports before then.
    const char *encoding_ = "UTF-8";
    // Empty until the first next(); once set, the encoding is chosen and no longer looked at.
    std::optional<QStringDecoder> decoder_;
};

// Where each header column goes, as the preview tells it.
QString layoutOf(const QString &encoding, const QStringList &headers, const std::vector<ColumnMeaning> &columns)
{
    QStringList parts;
    for (size_t i = 0; i < columns.size() && i < size_t(headers.size()); ++i) {
        const QString header = headers[qsizetype(i)].trimmed();
        // Blank headers are left out of the description.
        if (header.isEmpty())
            continue;
        QString target;
        switch (columns[i].column) {
        case Column::Field:
            // Indexing by the enum's value relies on ownCaptions following ContactField order.
            target = ownCaptions()[qsizetype(columns[i].field)];
            break;
        case Column::Group:
            target = QStringLiteral("组别");
            break;
        case Column::FamilyName:
        case Column::GivenName:
            // Both name parts are joined into the full name, so they are shown as going there.
            target = QStringLiteral("姓名");
            break;
        case Column::Other:
            target = QStringLiteral("备注");
            break;
        }
        parts << header + QStringLiteral(" → ") + target;
    }
    // With UTF-8 and headers 姓名 and 爱好 this gives "表格（CSV，UTF-8）：姓名 → 姓名，爱好 → 个人爱好".
    return QStringLiteral("表格（CSV，%1）：%2").arg(encoding, parts.join(QStringLiteral("，")));
}

} // namespace

QByteArray csvHeader()
{
    QStringList cells;
    for (const QString &caption : ownCaptions())
        cells << quoted(caption);
    // A UTF-8 byte-order mark leads the file; TextSource removes it when the file is read back.
    return QByteArray("\xEF\xBB\xBF") + cells.join(u',').toUtf8() + "\r\n";
}

QByteArray csvRow(const Contact &contact)
{
    QStringList cells;
    for (const QString &field : contact.fields)
        cells << quoted(field);
    // The group path is the last cell, joined into one text by joinGroupPath.
    cells << quoted(joinGroupPath(contact.group));
    return cells.join(u',').toUtf8() + "\r\n";
}

void readCsvContacts(QIODevice &device, const std::function<void(Contact &&contact, qint64 line)> &take,
                     std::vector<Problem> &problems, const std::function<bool()> &cancelled, QString *layout)
{
    TextSource source(device);
    QString text;
    // at indexes the current chunk; line counts each \n read, from 1, so every record can be
    // reported at the line it began on.
    qsizetype at = 0;
    qint64 line = 1;
    bool more = true;
    // The next character, reading on as needed; none at the end.
    const auto peek = [&]() -> std::optional<QChar> {
        // Reads chunks until one has text; more turns false at the first empty chunk, after which
        // peek reports the end for good.
        while (at >= text.size() && more) {
            text = source.next();
            at = 0;
            more = !text.isEmpty();
        }
        return at < text.size() ? std::optional<QChar>(text[at]) : std::nullopt;
    };

    std::vector<ColumnMeaning> columns;
    QStringList headers;
    bool tooManyColumnsSaid = false;
    while (peek()) {
        // Checked once per record; the return adds no problem, which leaves the caller to notice
        // the cancellation.
        if (cancelled && cancelled())
            return;
        // One record: its cells, as RFC 4180 writes them.
        const qint64 recordLine = line;
        QStringList cells;
        QString cell;
        bool inQuotes = false;
        bool cellTooLong = false;
        bool ended = false;
        bool atEnd = false;
        while (!ended) {
            const std::optional<QChar> c = peek();
            if (!c) {
                ended = atEnd = true;
                break;
            }
            ++at;
            // Line breaks inside quotes count as well, so later records keep their true line
            // numbers.
            if (*c == u'\n')
                ++line;
            if (inQuotes) {
                if (*c == u'"') {
                    // A doubled quote inside quotes is one literal quote; a single one ends the
                    // quoted part, and what follows is added unquoted, so "ab"c reads as abc.
                    if (peek() == QChar(u'"')) {
                        ++at;
                        cell += u'"';
                    } else {
                        inQuotes = false;
                    }
                } else if (cell.size() < kLongestLine) {
                    cell += *c;
                } else {
                    cellTooLong = true;
                }
                continue;
            }
            // A quote opens a quoted cell only at the cell's start; anywhere else it is kept as
            // text.
            if (*c == u'"' && cell.isEmpty()) {
                inQuotes = true;
            } else if (*c == u',' || *c == u'\n') {
                // Cells beyond kMostColumns are dropped while the rest of the record is still read
                // through.
                if (cells.size() < kMostColumns)
                    cells << cell;
                cell.clear();
                ended = *c == u'\n';
            } else if (*c == u'\r') {
                // ends a line together with the \n after it
            } else if (cell.size() < kLongestLine) {
                cell += *c;
            } else {
                cellTooLong = true;
            }
        }
        // The last record may end with the file instead of a line break.
        if (atEnd && (!cell.isEmpty() || !cells.isEmpty()) && cells.size() < kMostColumns)
            cells << cell;
        // Reaching the end inside quotes is reported at the line where the record began.
        if (inQuotes)
            addProblem(problems, recordLine, QStringLiteral("引号没有结束，这一行读到了文件末尾。"));
        if (cellTooLong)
            addProblem(problems, recordLine, QStringLiteral("有一项太长（超过 1 MB），只读入了前面的部分。"));
        // Said for the first such record only, however many others have as many columns.
        if (cells.size() >= kMostColumns && !tooManyColumnsSaid) {
            addProblem(problems, recordLine, QStringLiteral("列数太多，只读入了前 %1 列。").arg(kMostColumns));
            tooManyColumnsSaid = true;
        }
        // A record of only blanks, such as an empty line or ",,,", is skipped and never taken as
        // the header.
        if (cells.join(QString()).trimmed().isEmpty())
            continue; // a blank line
        // The first non-blank record is the header; it has to name the full name or a name part,
        // or nothing is read and one problem is reported.
        if (columns.empty()) {
            headers = cells;
            for (const QString &header : cells)
                columns.push_back(meaningOf(header));
            const bool named = std::any_of(columns.begin(), columns.end(), [](const ColumnMeaning &m) {
                return m.column == Column::Field && m.field == ContactField::Name;
            }) || std::any_of(columns.begin(), columns.end(), [](const ColumnMeaning &m) {
                return m.column == Column::FamilyName || m.column == Column::GivenName;
            });
            if (!named) {
                addProblem(problems, recordLine, QStringLiteral("第一行不是认得的标题行（没有“姓名”一列），无法导入。"));
                return;
            }
            if (layout)
                *layout = layoutOf(source.encoding(), headers, columns);
            continue;
        }
        Contact contact;
        QString family;
        QString given;
        QStringList notes;
        // Cells beyond the header's columns are ignored; a short row just leaves the rest unset.
        for (qsizetype i = 0; i < cells.size() && i < qsizetype(columns.size()); ++i) {
            const QString value = cells[i].trimmed();
            if (value.isEmpty())
                continue;
            const ColumnMeaning &meaning = columns[size_t(i)];
            switch (meaning.column) {
            case Column::Field:
                // A birthday that is no recognised date goes to the notes as header：value instead
                // of being lost.
                if (meaning.field == ContactField::Birthday && storedDate(value).isEmpty()) {
                    notes << headers[i].trimmed() + QStringLiteral("：") + value;
                } else {
                    const QString stored = meaning.field == ContactField::Birthday ? storedDate(value) : value;
                    // When two columns map to one field, the first non-empty value wins and later
                    // ones go to the notes as header：value.
                    if (contact[meaning.field].isEmpty())
                        contact[meaning.field] = stored;
                    else
                        notes << headers[i].trimmed() + QStringLiteral("：") + value;
                }
                break;
            case Column::Group:
                // A later group column replaces an earlier one's path.
                contact.group = splitGroupPath(value);
                break;
            case Column::FamilyName:
                family = value;
                break;
            case Column::GivenName:
                given = value;
                break;
            case Column::Other:
                notes << headers[i].trimmed() + QStringLiteral("：") + value;
                break;
            }
        }
        // Name parts are used only when no column gave a full name: with Han characters, or with
        // one part missing, they are joined as they are (张 and 三 give 张三); otherwise the given
        // name comes first with a space, so Smith and John give John Smith.
        if (contact[ContactField::Name].isEmpty() && !(family + given).isEmpty())
            contact[ContactField::Name] = hasHan(family + given) || family.isEmpty() || given.isEmpty()
                ? family + given
                : given + u' ' + family;
        if (!notes.isEmpty()) {
            QString &own = contact[ContactField::Notes];
            // Collected notes follow any notes column's own text, one per line.
            own = own.isEmpty() ? notes.join(u'\n') : own + u'\n' + notes.join(u'\n');
        }
        // Only the fields are checked, so a row that gives nothing but a group counts as empty.
        bool empty = true;
        for (const QString &field : contact.fields)
            empty = empty && field.isEmpty();
        if (empty)
            addProblem(problems, recordLine, QStringLiteral("这一行没有可以导入的内容。"));
        else
            take(std::move(contact), recordLine);
    }
}

} // namespace exchange
