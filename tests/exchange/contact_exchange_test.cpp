// Contacts through vCard and CSV: every field survives a trip out and back in; the
// shapes phones, mail programs and spreadsheets write are read without loss; hostile
// files are read in part with their problems said, never stored by halves; other
// parsers read what we write; and the command-line tool does the same on a real file.
#include "exchange/ContactFiles.h"
#include "exchange/Csv.h"
#include "exchange/VCard.h"

#include "DistributionPython.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Statement.h"
#include "errors/Error.h"
#include "platform/RunningCopies.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>

using exchange::Contact;
using exchange::ContactField;
using exchange::Problem;

namespace {

// Builds a Contact from (field, UTF-8 text) pairs. The group is a list of path parts, and a part
// may itself contain a slash.
Contact contactOf(std::initializer_list<std::pair<ContactField, const char *>> fields, QStringList group = {})
{
    Contact contact;
    for (const auto &[field, text] : fields)
        contact[field] = QString::fromUtf8(text);
    contact.group = std::move(group);
    return contact;
}

// Every contact field filled, with the characters formats escape.
Contact everyField()
{
    // The values hold commas, semicolons, a backslash, quotes, a URL with ; and =, emoji and
    // newlines, and the birthday is a leap day. The group's first part contains /, which CSV must
    // escape.
    return contactOf({{ContactField::Name, "张三"},
                      {ContactField::Sex, "男"},
                      {ContactField::EnglishName, "Zhang \"San\""},
                      {ContactField::Birthday, "1980-02-29"},
                      {ContactField::Company, "重庆钢铁, 有限公司; 总部"},
                      {ContactField::Department, "销售部"},
                      {ContactField::Title, "经理\\副总"},
                      {ContactField::Email, "zs@example.com"},
                      {ContactField::Web, "https://example.com/a?b=1;c=2"},
                      {ContactField::Mobile, "+86 138-0000-0001"},
                      {ContactField::CompanyPhone, "023-1234 5678"},
                      {ContactField::Fax, "023-1234 5679"},
                      {ContactField::HomePhone, "023-8765 4321"},
                      {ContactField::QQ, "12345678"},
                      {ContactField::MSN, "zs@hotmail.com"},
                      {ContactField::IdNumber, "500101198002290011"},
                      {ContactField::CompanyAddress, "重庆市渝中区解放碑 1 号"},
                      {ContactField::HomeAddress, "重庆市江北区, 2 栋"},
                      {ContactField::Hobbies, "钓鱼🎣，围棋"},
                      {ContactField::Notes, "第一行\n第二行，\"引号\"；分号\n😀"}},
                     {QStringLiteral("华东/华南"), QStringLiteral("上海")});
}

// Reads every contact from the bytes through an in-memory QBuffer and adds problems to the
// caller's vector; the qint64 argument passed to the callback is ignored.
std::vector<Contact> readAll(const QByteArray &bytes, exchange::ContactFormat format, std::vector<Problem> &problems)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<Contact> contacts;
    exchange::readContacts(buffer, format, [&](Contact &&contact, qint64) { contacts.push_back(std::move(contact)); }, problems);
    return contacts;
}

// For input that must be clean: each reported problem fails the test with its line and text.
std::vector<Contact> readAll(const QByteArray &bytes, exchange::ContactFormat format)
{
    std::vector<Problem> problems;
    std::vector<Contact> contacts = readAll(bytes, format, problems);
    for (const Problem &problem : problems)
        ADD_FAILURE() << "line " << problem.line << ": " << problem.what.toStdString();
    return contacts;
}

// Compares all kContactFieldCount fields as std::string so failures print the text, then compares
// the group path; how labels the failure.
void expectSame(const Contact &expected, const Contact &actual, const std::string &how)
{
    for (size_t i = 0; i < exchange::kContactFieldCount; ++i)
        EXPECT_EQ(actual.fields[i].toStdString(), expected.fields[i].toStdString()) << how << ", field " << i;
    EXPECT_EQ(actual.group, expected.group) << how;
}

// "csv" writes the header and then one row per contact. "v3" writes vCard 3.0, and any other label
// writes vCard 4.0.
QByteArray written(const std::vector<Contact> &contacts, const std::string &how)
{
    QByteArray out = how == "csv" ? exchange::csvHeader() : QByteArray();
    for (const Contact &contact : contacts)
        out += how == "csv"    ? exchange::csvRow(contact)
               : how == "v3" ? exchange::writeVCard(contact, exchange::VCardVersion::V3)
                             : exchange::writeVCard(contact, exchange::VCardVersion::V4);
    return out;
}

exchange::ContactFormat formatOf(const std::string &how)
{
    return how == "csv" ? exchange::ContactFormat::Csv : exchange::ContactFormat::VCard;
}

// Five contacts are written in each of the three forms and read back; the count and every field
// must match.
TEST(ContactExchangeTest, EveryFieldSurvivesATripOutAndBackIn)
{
    const std::vector<Contact> contacts = {
        everyField(),
        contactOf({{ContactField::Name, "欧阳娜娜"}, {ContactField::Sex, "女"}}),
        contactOf({{ContactField::Name, "Anna Smith"}, {ContactField::Email, "a@b.c"}}, {QStringLiteral("海外")}),
        contactOf({{ContactField::Name, "只有名字"}}),
        contactOf({{ContactField::Name, "长文本"}, {ContactField::Notes, "a,b;c\\d\r\ne"}}),
    };
    for (const std::string how : {"v3", "v4", "csv"}) {
        const std::vector<Contact> back = readAll(written(contacts, how), formatOf(how));
        ASSERT_EQ(back.size(), contacts.size()) << how;
        for (size_t i = 0; i < contacts.size(); ++i) {
            Contact expected = contacts[i];
            // A stored carriage return is not kept by vCard's \n: the line break is.
            expected[ContactField::Notes].replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (how == "csv")
                expected = contacts[i];
            expectSame(expected, back[i], how + " #" + std::to_string(i));
        }
    }
}

// The shapes other programs write: a phone's 2.1 with quoted-printable UTF-8 and bare
// types, a mail program's 3.0 with item groups and labels, 4.0, and GB2312 text.
TEST(ContactExchangeTest, CardsOfOtherProgramsAreReadWithoutLoss)
{
    // A 2.1 card with quoted-printable text split by a soft line break, bare TEL types and a
    // folded base64 PHOTO ended by an empty line. Neither the photo nor the X-ANDROID-CUSTOM line
    // may appear in any expected field.
    const QByteArray phone = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                             "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B;=E4=BA=94;;;\r\n"
                             "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B=E4=BA=94\r\n"
                             "TEL;CELL;PREF:13900000002\r\nTEL;HOME:010-88886666\r\nTEL;WORK;FAX:010-88886667\r\n"
                             "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=E8=80=81=E5=AE=A2=E6=88=B7=0D=0A=E5=A4=9A=\r\n"
                             "=E5=85=B3=E7=85=A7\r\n"
                             "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n ABAAD/2wBDAAgGBgcG\r\n\r\n"
                             "X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;小五\r\nEND:VCARD\r\n";
    // The X-ABLabel on item1 makes the TEL a mobile number. ORG's second and third parts join with
    // a space into the department. The first CATEGORIES entry becomes the group and the rest goes
    // into the notes, and the QQ id loses its x-apple: prefix.
    const QByteArray mail = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Some Mail//EN\r\nN:赵;六;;;\r\nFN:Zhao Liu\r\n"
                            "ORG:示例科技有限公司;研发部;测试组\r\nTITLE:工程师\r\n"
                            "EMAIL;type=INTERNET;type=WORK;type=pref:zhaoliu@example.com\r\n"
                            "item1.TEL;type=pref:+86 21 5555 0000\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n"
                            "item2.ADR;type=HOME:;;南京路 100 号;上海;上海;200000;中国\r\nitem2.X-ABLabel:_$!<Home>!$_\r\n"
                            "BDAY;value=date:1975-06-01\r\nX-SOCIALPROFILE;type=twitter:x\r\nIMPP;X-SERVICE-TYPE=QQ:x-apple:88888\r\n"
                            "NOTE:第一行\\n第二行\\, 带逗号\r\n"
                            "CATEGORIES:客户,朋友\r\nEND:VCARD\r\n";
    // GENDER F reads as 女 and BDAY 19900315 as 1990-03-15. A tel: URI typed work becomes the
    // company phone without its scheme, and msn: gives the MSN field.
    const QByteArray four = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:钱七\r\nN:钱;七;;;\r\nGENDER:F\r\nBDAY:19900315\r\n"
                            "TEL;VALUE=uri;TYPE=\"voice,work\":tel:+86-10-1234-5678\r\nURL:https://qian.example\r\n"
                            "IMPP:msn:qian@msn.example\r\nADR;TYPE=work:;;中关村大街 1 号;北京;;100080;\r\nEND:VCARD\r\n";
    // The name bytes are in GB2312, announced by the property's CHARSET. TEL;VOICE;WORK maps to
    // the company phone.
    QStringEncoder gb("GB2312");
    const QByteArray national = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=GB2312:" + QByteArray(gb.encode(QStringLiteral("孙八")))
                                + "\r\nTEL;VOICE;WORK:0571-1111\r\nEND:VCARD\r\n";

    std::vector<Problem> problems;
    // All four cards in one stream must come out in file order with no problems.
    const std::vector<Contact> read = readAll(phone + mail + four + national, exchange::ContactFormat::VCard, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(read.size(), 4u);
    expectSame(contactOf({{ContactField::Name, "王五"},
                          {ContactField::Mobile, "13900000002"},
                          {ContactField::Fax, "010-88886667"},
                          {ContactField::HomePhone, "010-88886666"},
                          {ContactField::Notes, "老客户\r\n多关照"}}),
               read[0], "phone");
    expectSame(contactOf({{ContactField::Name, "赵六"},
                          {ContactField::EnglishName, "Zhao Liu"},
                          {ContactField::Birthday, "1975-06-01"},
                          {ContactField::Company, "示例科技有限公司"},
                          {ContactField::Department, "研发部 测试组"},
                          {ContactField::Title, "工程师"},
                          {ContactField::Email, "zhaoliu@example.com"},
                          {ContactField::Mobile, "+86 21 5555 0000"},
                          {ContactField::QQ, "88888"},
                          {ContactField::HomeAddress, "中国上海上海南京路 100 号 200000"},
                          {ContactField::Notes, "第一行\n第二行, 带逗号\n分类：朋友"}},
                         {QStringLiteral("客户")}),
               read[1], "mail");
    expectSame(contactOf({{ContactField::Name, "钱七"},
                          {ContactField::Sex, "女"},
                          {ContactField::Birthday, "1990-03-15"},
                          {ContactField::Web, "https://qian.example"},
                          {ContactField::CompanyPhone, "+86-10-1234-5678"},
                          {ContactField::MSN, "qian@msn.example"},
                          {ContactField::CompanyAddress, "北京中关村大街 1 号 100080"}}),
               read[2], "4.0");
    expectSame(contactOf({{ContactField::Name, "孙八"}, {ContactField::CompanyPhone, "0571-1111"}}), read[3], "GB2312");
}

// A spreadsheet's GBK file with a Chinese header, and a mail program's UTF-16 export
// with English headers; a column no field takes goes into the notes.
TEST(ContactExchangeTest, SpreadsheetsAndMailExportsAreReadByTheirHeaders)
{
    // The GBK sheet is reported as GB18030 in the layout text. The 籍贯 column has no field and goes
    // into the notes, and 分组 "客户/重要" splits into two group parts. 1988/7/8 becomes 1988-07-08,
    // while 不详 is not a date and is kept in the notes instead.
    QStringEncoder gbk("GBK");
    const QByteArray sheet = gbk.encode(QStringLiteral("姓名,手机,单位,生日,籍贯,分组\r\n"
                                                       "周九,13700000009,\"某某公司, 分部\",1988/7/8,浙江,\"客户/重要\"\r\n"
                                                       "吴十,,\"多行\n地址\",不详,,\r\n"));
    const QString mailText = QStringLiteral("First Name,Last Name,E-mail Address,Business Phone\r\n"
                                            "Anna,Smith,anna@example.com,+1 555 0100\r\n");
    // FF FE followed by the string's UTF-16 code units as raw bytes, size() * 2 of them. First and
    // last name must join as "Anna Smith".
    const QByteArray mail = QByteArray("\xFF\xFE")
        + QByteArray(reinterpret_cast<const char *>(mailText.utf16()), mailText.size() * 2);
    QBuffer buffer;
    buffer.setData(sheet);
    buffer.open(QIODevice::ReadOnly);
    std::vector<Contact> read;
    std::vector<Problem> problems;
    QString layout;
    exchange::readContacts(buffer, exchange::ContactFormat::Csv, [&](Contact &&contact, qint64) { read.push_back(std::move(contact)); },
                           problems, {}, &layout);
    EXPECT_EQ(layout, QStringLiteral("表格（CSV，GB18030）：姓名 → 姓名，手机 → 手机号码，单位 → 工作单位，生日 → 出生日期，籍贯 → 备注，分组 → 组别"));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(read.size(), 2u);
    expectSame(contactOf({{ContactField::Name, "周九"},
                          {ContactField::Mobile, "13700000009"},
                          {ContactField::Company, "某某公司, 分部"},
                          {ContactField::Birthday, "1988-07-08"},
                          {ContactField::Notes, "籍贯：浙江"}},
                         {QStringLiteral("客户"), QStringLiteral("重要")}),
               read[0], "gbk");
    expectSame(contactOf({{ContactField::Name, "吴十"}, {ContactField::Company, "多行\n地址"}, {ContactField::Notes, "生日：不详"}}),
               read[1], "gbk");
    const std::vector<Contact> english = readAll(mail, exchange::ContactFormat::Csv);
    ASSERT_EQ(english.size(), 1u);
    expectSame(contactOf({{ContactField::Name, "Anna Smith"},
                          {ContactField::Email, "anna@example.com"},
                          {ContactField::CompanyPhone, "+1 555 0100"}}),
               english[0], "utf-16");
}

// A device of `size` bytes made as they are read: `line` over and over.
class RepeatingDevice : public QIODevice {
public:
    // A sequential read-only device that yields size bytes cycling through line. The bytes are
    // made in readData, so the whole stream is never held in memory.
    RepeatingDevice(QByteArray line, qint64 size) : line_(std::move(line)), size_(size) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Bytes not yet generated plus whatever QIODevice has already buffered.
    qint64 bytesAvailable() const override { return size_ - given_ + QIODevice::bytesAvailable(); }
    // At end only when every byte has been generated and the buffer is drained.
    bool atEnd() const override { return given_ >= size_ && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        // Continues mid-line across calls: with a 1002-byte line and given_ at 1500, byte i comes
        // from line_[(1500 + i) % 1002].
        const qint64 n = std::min(most, size_ - given_);
        for (qint64 i = 0; i < n; ++i)
            data[i] = line_[(given_ + i) % line_.size()];
        given_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray line_;
    qint64 size_;
    qint64 given_ = 0;
};

// Each hostile input must still yield the expected number of contacts, and its first problem must
// contain the expected text.
TEST(ContactExchangeTest, HostileFilesAreReadInPartWithTheirProblemsSaid)
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:好人\r\nEND:VCARD\r\n";
    struct Case {
        const char *what;
        QByteArray bytes;
        exchange::ContactFormat format;
        size_t contacts;
        const char *problem; // a part of the first problem's text
    };
    // The junk bytes are given an explicit length of 20 because they start with a NUL. The
    // 10,000-column header is 姓名 followed by 10,000 ",x" cells. An unended card still counts,
    // giving three contacts, and an open quote still yields its row.
    const Case cases[] = {
        {"a line of 10 MB", card + "BEGIN:VCARD\r\nFN:" + QByteArray(10 << 20, 'x') + "\r\nEND:VCARD\r\n" + card,
         exchange::ContactFormat::VCard, 2, "太长"},
        {"a card without END", card + "BEGIN:VCARD\r\nFN:没有结尾\r\n" + card, exchange::ContactFormat::VCard, 3, "没有结束行"},
        {"binary junk", QByteArray("\x00\x01\xFF\xFE garbage\r\n\x89PNG\r\n", 20) + card, exchange::ContactFormat::VCard, 1, "不是文本"},
        {"a CSV of 10,000 columns", "姓名" + QByteArray(10000 * 2, ',').replace(",,", ",x") + "\r\n甲\r\n",
         exchange::ContactFormat::Csv, 1, "列数太多"},
        {"a CSV without a header", "a,b\r\n1,2\r\n", exchange::ContactFormat::Csv, 0, "标题行"},
        {"an open quote", "姓名,备注\r\n乙,\"没有结束", exchange::ContactFormat::Csv, 1, "引号"},
    };
    for (const Case &c : cases) {
        std::vector<Problem> problems;
        const std::vector<Contact> read = readAll(c.bytes, c.format, problems);
        EXPECT_EQ(read.size(), c.contacts) << c.what;
        ASSERT_FALSE(problems.empty()) << c.what;
        EXPECT_TRUE(problems.front().what.contains(QString::fromUtf8(c.problem))) << c.what << ": " << problems.front().what.toStdString();
    }

    // 200 MB of junk lines: read in bounded memory, the problems summed up after a while.
    RepeatingDevice junk(QByteArray(1000, 'j') + "\r\n", 200LL << 20);
    std::vector<Problem> problems;
    size_t contacts = 0;
    exchange::readVCards(junk, [&](Contact &&, qint64) { ++contacts; }, problems);
    EXPECT_EQ(contacts, 0u);
    EXPECT_EQ(problems.size(), exchange::kMostProblems + 1);
}

// Runs the SQL on the raw handle and returns the first column of the first row, or an empty string
// when there is no row.
QString storedText(data::Connection &connection, const QString &sql)
{
    data::Statement read(connection.handle(), sql);
    return read.step() ? read.text(0) : QString();
}

// Fifty new cards plus one sharing 张三's name and mobile. A cancelled import must leave groups and
// contacts untouched, and Skip adds the fifty but skips the duplicate. Merge adds the fifty again
// and merges the duplicate into 张三.
TEST(ContactExchangeTest, AnImportIsStoredWholeOrNotAtAll)
{
    testing_support::TestDatabase db;
    data::Connection connection;
    connection.open(db.connectionString());
    connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM,CUSHF_MOB) VALUES(1,'张三','13800000001')"));
    QByteArray cards;
    for (int i = 0; i < 50; ++i)
        cards += exchange::writeVCard(contactOf({{ContactField::Name, "新人"}, {ContactField::QQ, "1"}}, {QStringLiteral("导入")}),
                                      exchange::VCardVersion::V3);
    cards += exchange::writeVCard(contactOf({{ContactField::Name, "张三"}, {ContactField::Mobile, "13800000001"},
                                             {ContactField::Company, "新公司"}}),
                                  exchange::VCardVersion::V3);
    // Each call opens a new QBuffer over the same bytes, so every run reads all 51 cards. The
    // cards' 导入 group ends up under 批次, as the join below checks.
    const auto import = [&](store::DuplicateContacts duplicates, const std::function<bool()> &cancelled = {}) {
        QBuffer buffer(&cards);
        buffer.open(QIODevice::ReadOnly);
        return exchange::importContacts(connection, buffer, exchange::ContactFormat::VCard, 1, {QStringLiteral("批次")},
                                        duplicates, cancelled);
    };
    const auto count = [&](const char *sql) { return storedText(connection, QString::fromUtf8(sql)).toInt(); };

    // Cancelled halfway: nothing stored, not even the groups.
    int asked = 0;
    const int groupsAtStart = count("SELECT COUNT(*) FROM CUSGUP");
    // The inner catch checks for Cancelled and rethrows, so EXPECT_THROW still sees an
    // errors::Error.
    EXPECT_THROW(
        try { import(store::DuplicateContacts::Skip, [&] { return ++asked > 20; }); } catch (const errors::Error &e) {
            EXPECT_EQ(e.kind(), errors::ErrorKind::Cancelled);
            throw;
        },
        errors::Error);
    // No group made during the cancelled run is left behind, and only the one seeded contact
    // remains.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSGUP"), groupsAtStart);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSHF"), 1);

    const exchange::ContactImportReport skipped = import(store::DuplicateContacts::Skip);
    EXPECT_EQ(skipped.read, 51);
    EXPECT_EQ(skipped.counts.added, 50);
    EXPECT_EQ(skipped.counts.skipped, 1);
    // Counts contacts whose group is 导入 with 批次 as its parent; all 50 new ones must be there.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CUSHF c JOIN CUSGUP g ON g.CUSGUP_ID = c.CUSHF_GUP_ID JOIN CUSGUP p "
                    "ON p.CUSGUP_ID = g.CUSGUP_PAR_ID WHERE g.CUSGUP_NAM = '导入' AND p.CUSGUP_NAM = '批次'"),
              50);
    const exchange::ContactImportReport merged = import(store::DuplicateContacts::Merge);
    // Without a mobile number or mail address no contact is a duplicate: added again.
    EXPECT_EQ(merged.counts.merged, 1);
    EXPECT_EQ(merged.counts.added, 50);
    // The merged card's company 新公司 fills CUSHF_INC on the row whose CUSHF_CDE is 1, where 张三 is
    // expected to be.
    EXPECT_EQ(storedText(connection, QStringLiteral("SELECT CUSHF_INC FROM CUSHF WHERE CUSHF_CDE = 1")), QStringLiteral("新公司"));
}

// Runs `program` with `arguments`; its exit code, and its output in `output`.
int run(const QString &program, const QStringList &arguments, QString *output = nullptr, const QByteArray &input = {})
{
    // Returns -1 if the program never starts or does not exit normally. Input is written to stdin
    // and the channel is closed, so the program sees end of input.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return -1;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}


// What we write, read by other parsers: Python's vobject for the cards, its csv module
// for the rows.
TEST(ContactExchangeTest, OtherParsersReadWhatWeWrite)
{
    // An empty result means no Python interpreter was found, and the test is skipped.
    const QString python = testing_support::distributionPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const std::vector<Contact> contacts = {everyField(), contactOf({{ContactField::Name, "李四"}, {ContactField::Mobile, "139"}})};
    // Prints FN, ORG parts joined by ;, every TEL value, and the note with newlines shown as /.
    const QString cards = QStringLiteral(R"(
import sys, vobject
for card in vobject.readComponents(sys.stdin.buffer.read().decode("utf-8")):
    print(card.fn.value, "|", ";".join(card.org.value) if hasattr(card, "org") else "", "|",
          ",".join(t.value for t in card.contents.get("tel", [])), "|", card.contents["note"][0].value.replace(chr(10), "/") if "note" in card.contents else "")
)");
    QString output;
    ASSERT_EQ(run(python, {QStringLiteral("-c"), cards}, &output, written(contacts, "v3")), 0) << output.toStdString();
    // The company's own ", " and "; " stay inside ORG's first part, so they were escaped. The four
    // phones come in the order mobile, company, fax, home.
    EXPECT_EQ(output.toStdString(),
              "张三 | 重庆钢铁, 有限公司; 总部;销售部 | +86 138-0000-0001,023-1234 5678,023-1234 5679,023-8765 4321 | "
              "第一行/第二行，\"引号\"；分号/😀\n李四 |  | 139 | \n");

    // utf-8-sig drops a leading byte-order mark if present, and newline="" lets the csv module
    // keep newlines inside quoted cells.
    const QString rows = QStringLiteral(R"(
import sys, csv, io
for row in csv.DictReader(io.StringIO(sys.stdin.buffer.read().decode("utf-8-sig"), newline="")):
    print(row["姓名"], "|", row["工作单位"], "|", row["备注"].replace(chr(10), "/"), "|", row["组别"])
)");
    ASSERT_EQ(run(python, {QStringLiteral("-c"), rows}, &output, written(contacts, "csv")), 0) << output.toStdString();
    // The group column reads 华东\/华南/上海: the parts are joined by /, and a / inside a part is
    // escaped with a backslash.
    EXPECT_EQ(output.toStdString(), "张三 | 重庆钢铁, 有限公司; 总部 | 第一行/第二行，\"引号\"；分号/😀 | 华东\\/华南/上海\n李四 |  |  | \n");
}

// The tool on a real file: an import and an export, and no import while the organiser
// runs on the file.
TEST(ContactExchangeTest, TheCommandLineToolImportsExportsAndStandsBackForTheOrganiser)
{
    testing_support::TestDatabase db;
    QTemporaryDir work;
    const QString cards = work.filePath(QStringLiteral("in.vcf"));
    {
        QFile file(cards);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two 4.0 cards plus a third that lacks END:VCARD. The tool must read three contacts,
        // report the missing end line and still exit 0.
        file.write(written({everyField(), contactOf({{ContactField::Name, "李四"}})}, "v4") + "BEGIN:VCARD\r\nFN:断\r\n");
    }
    const QString tool = QStringLiteral(EXCHANGE_TOOL);
    QString output;
    EXPECT_EQ(run(tool, {QStringLiteral("import"), cards, QStringLiteral("--db"), db.path(), QStringLiteral("--group"),
                         QStringLiteral("导入")},
                  &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("读入 3 个联系人：新增 3"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("没有结束行"))) << output.toStdString();

    const QString rows = work.filePath(QStringLiteral("out.csv"));
    // The escaped slash keeps 华东/华南 as one part. Only everyField sits in that subgroup, so exactly
    // one contact comes back, with 导入 prepended to its group.
    EXPECT_EQ(run(tool, {QStringLiteral("export"), rows, QStringLiteral("--db"), db.path(), QStringLiteral("--group"),
                         QStringLiteral("导入/华东\\/华南")},
                  &output),
              0)
        << output.toStdString();
    QFile exported(rows);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    std::vector<Problem> problems;
    const std::vector<Contact> back = readAll(exported.readAll(), exchange::ContactFormat::Csv, problems);
    ASSERT_EQ(back.size(), 1u);
    Contact expected = everyField();
    expected.group.prepend(QStringLiteral("导入"));
    expectSame(expected, back[0], "tool");

    // An unknown group makes the export exit with code 1.
    EXPECT_EQ(run(tool, {QStringLiteral("export"), rows, QStringLiteral("--db"), db.path(), QStringLiteral("--group"),
                         QStringLiteral("没有这组")},
                  &output),
              1);
    // The file in.txt was never created, and the import exits with code 2.
    EXPECT_EQ(run(tool, {QStringLiteral("import"), work.filePath(QStringLiteral("in.txt")), QStringLiteral("--db"), db.path()}, &output), 2);

    // The organiser runs on the file: the tool will not import, and says why.
    platform::RunningCopy organiser(db.folder(), platform::kOrganiserCopyPrefix);
    ASSERT_TRUE(organiser.marked());
    EXPECT_EQ(run(tool, {QStringLiteral("import"), cards, QStringLiteral("--db"), db.path()}, &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("请先关闭它"))) << output.toStdString();
    data::Connection connection;
    connection.open(db.connectionString());
    // Still the three contacts from the first import, so the refused import stored none.
    EXPECT_EQ(storedText(connection, QStringLiteral("SELECT COUNT(*) FROM CUSHF")).toInt(), 3);
}

} // namespace
