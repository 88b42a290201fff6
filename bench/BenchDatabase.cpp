/*
 * Builds the benchmark database. The constructor makes a temporary folder and a new database file
 * with the program's password, opens the connection, and fills every table inside one BEGIN/COMMIT
 * through the raw handle. Each fill method prepares one Insert per table and writes its rows
 * through chained binders. The text comes from a TextMaker whose fixed seed gives the same rows on
 * every run. fillTasks and fillMemos put a known number of reminders on kStoredReminderMoment and
 * count them in dueReminders_. The free functions hand out shared instances built on first use,
 * and rawGroupRead measures a plain read of one group tree.
 */
#include "BenchDatabase.h"

#include <benchmark/benchmark.h>

#include "RawEngine.h"

#include "data/ConnectionString.h"
#include "data/DbError.h"
#include "data/Schema.h"
#include "data/Statement.h"

#include <QDate>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sqlcipher/sqlite3.h>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

// Turns the engine's last error on db into a data::DbError. Every failed engine call below goes
// through here, so no failure is passed over.
[[noreturn]] void fail(sqlite3 *db)
{
    throw data::DbError(data::engineFailure(db));
}

// Runs a statement that gives no rows; it is used for the transaction's BEGIN and COMMIT.
void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db);
}

// One prepared INSERT: values are bound by position in the order given, then the row
// is written and the statement made ready for the next one. Throws DbError on failure.
class Insert {
public:
    // The statement is prepared once and reused for every row, so a fill pays for parsing once
    // however many rows it writes.
    Insert(sqlite3 *db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            fail(db_);
    }
    // Finalises the statement when the fill method returns or throws.
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert &) = delete;
    Insert &operator=(const Insert &) = delete;

    // bound_ is raised before binding because engine parameters count from 1, so the first call
    // for a row fills parameter 1.
    Insert &integer(int64_t value)
    {
        if (sqlite3_bind_int64(stmt_, ++bound_, value) != SQLITE_OK)
            fail(db_);
        return *this;
    }
    // SQLITE_TRANSIENT makes the engine copy the bytes. The chained calls need that, since they
    // pass temporaries that are gone before write() runs.
    Insert &text(const std::string &value)
    {
        if (sqlite3_bind_text(stmt_, ++bound_, value.data(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db_);
        return *this;
    }
    // An INSERT gives no rows, so anything but SQLITE_DONE is a failure. The reset readies the
    // statement for the next row. Bindings survive a reset, so every row binds all its values
    // again, starting from parameter 1 once the counter is zeroed.
    void write()
    {
        if (sqlite3_step(stmt_) != SQLITE_DONE)
            fail(db_);
        if (sqlite3_reset(stmt_) != SQLITE_OK)
            fail(db_);
        bound_ = 0;
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    int bound_ = 0; // parameters bound for the current row
};

struct Person {
    const char *hanzi;
    const char *pinyin;
};

constexpr Person kSurnames[] = {{"王", "Wang"}, {"李", "Li"},  {"张", "Zhang"}, {"刘", "Liu"}, {"陈", "Chen"},
                                {"杨", "Yang"}, {"黄", "Huang"}, {"赵", "Zhao"}, {"吴", "Wu"},  {"周", "Zhou"},
                                {"徐", "Xu"},   {"孙", "Sun"},  {"马", "Ma"},    {"朱", "Zhu"}, {"胡", "Hu"},
                                {"郭", "Guo"},  {"林", "Lin"},  {"何", "He"},    {"高", "Gao"}, {"罗", "Luo"}};
constexpr Person kGivenNames[] = {{"伟", "wei"},   {"芳", "fang"}, {"娜", "na"},     {"敏", "min"},  {"静", "jing"},
                                  {"丽", "li"},    {"强", "qiang"}, {"磊", "lei"},   {"军", "jun"},  {"洋", "yang"},
                                  {"勇", "yong"},  {"艳", "yan"},  {"杰", "jie"},    {"娟", "juan"}, {"涛", "tao"},
                                  {"明", "ming"},  {"超", "chao"}, {"霞", "xia"},    {"平", "ping"}, {"刚", "gang"},
                                  {"建华", "jianhua"}, {"国庆", "guoqing"}, {"晓东", "xiaodong"}, {"海燕", "haiyan"}};

// One pick ties a province, city, area code and identity prefix together, so a contact's
// addresses, phones and identity number agree.
struct City {
    const char *province;
    const char *city;
    const char *areaCode;
    const char *idPrefix; // first six digits of a resident's identity number
};

constexpr City kCities[] = {{"浙江省", "杭州市", "0571", "330106"}, {"广东省", "广州市", "020", "440106"},
                            {"江苏省", "南京市", "025", "320102"},  {"四川省", "成都市", "028", "510107"},
                            {"湖北省", "武汉市", "027", "420106"},  {"山东省", "济南市", "0531", "370102"}};

constexpr const char *kDistricts[] = {"西湖区", "江北区", "高新区", "天河区", "鼓楼区", "武侯区", "历下区"};
constexpr const char *kRoads[] = {"文三路", "中山路", "人民路", "解放路", "建设路", "和平路", "长江路", "学院路"};
constexpr const char *kBrands[] = {"青禾", "恒达", "宏图", "金桥", "华信", "远航", "新锐", "天成", "瑞丰", "东升"};
constexpr const char *kBrandLetters[] = {"qinghe", "hengda", "hongtu", "jinqiao", "huaxin",
                                         "yuanhang", "xinrui", "tiancheng", "ruifeng", "dongsheng"};
constexpr const char *kTrades[] = {"贸易", "科技", "服饰", "电子", "物流", "建材", "食品", "广告"};
constexpr const char *kDepartments[] = {"销售部", "市场部", "财务部", "人事部", "技术部", "采购部", "总经理办公室"};
constexpr const char *kBusiness[] = {"服装外贸", "电子元件", "软件开发", "食品批发", "物流运输", "建材销售", "广告设计"};
constexpr const char *kMailHosts[] = {"163.com", "qq.com", "sina.com", "126.com", "sohu.com"};
constexpr const char *kLikes[] = {"喜欢喝茶，打羽毛球", "爱好摄影和旅游", "喜欢钓鱼", "爱看足球，支持国安",
                                  "喜欢书法，收藏紫砂壶", "爱好登山、骑行", "喜欢下象棋"};
constexpr const char *kMemos[] = {"老客户，每年春节前回访", "通过展会认识，对新产品有兴趣", "付款及时，可以多给账期",
                                  "朋友介绍，先寄样品", "去年签了两单，今年继续跟进", "只在上午方便接电话"};
constexpr const char *kTopGroups[] = {"老客户", "新客户", "供应商", "合作伙伴", "同学",
                                      "同事", "朋友", "家人", "展会客户", "政府部门"};
constexpr const char *kRegions[] = {"华东", "华南", "华北", "西南", "西北", "东北", "华中"};
constexpr const char *kTaskVerbs[] = {"拜访", "致电", "寄送样品给", "准备报价单给", "回访", "签订合同："};
constexpr const char *kImportance[] = {"重要", "一般", "紧急"};
constexpr const char *kDayParts[] = {"上午", "下午", "晚上"};
constexpr const char *kMemoTitles[] = {"会议纪要", "读书笔记", "采购清单", "报价备忘", "出差安排", "生日提醒", "合同要点"};
constexpr const char *kMemoTexts[] = {"带上样品和最新价目表", "确认交货日期和付款方式", "记得预订火车票",
                                      "整理上季度的销售数据", "给老客户寄贺卡"};
constexpr const char *kCallTypes[] = {"呼出", "呼入"};
constexpr const char *kLogPhrases[] = {"询问新一季产品的价格", "对样品质量比较满意", "希望交货期提前一周",
                                       "要求再降百分之三", "已发报价单，等待回复", "下周三安排工程师上门",
                                       "付款方式改为月结", "投诉上批货有破损，已答应补发", "介绍了一位新客户",
                                       "准备参加秋季广交会", "合同细节还需法务确认", "对方负责人换人了"};
constexpr const char *kStaff[] = {"张经理", "小李", "王工", "陈总", "刘秘书", "销售部赵明"};
constexpr const char *kFileKinds[] = {"报价单", "合同", "名片扫描", "样品照片", "会议纪要", "发票"};
constexpr const char *kFileEndings[] = {".xls", ".doc", ".jpg", ".pdf", ".txt"};

// Deterministic texts, so every run benchmarks the same file content.
class TextMaker {
public:
    // Inclusive at both ends: number(1, 12) can give 1 or 12.
    int number(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }

    template <typename T, size_t N>
    const T &pick(const T (&items)[N])
    {
        return items[size_t(number(0, int(N) - 1))];
    }

    // Gives count random decimal digits; leading zeros stay because the result is text.
    std::string digits(int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += char('0' + number(0, 9));
        return out;
    }

    // Days stop at 28, so every month gives a real date without checking month lengths.
    std::string date(int fromYear, int toYear)
    {
        char out[16];
        std::snprintf(out, sizeof out, "%04d-%02d-%02d", number(fromYear, toYear), number(1, 12), number(1, 28));
        return out;
    }

private:
    // The seed is fixed and each fill method makes its own TextMaker, so a table's rows do not
    // depend on what the other fill methods drew.
    std::mt19937 random_{20240612};
};

// "YYYY-MM-DD HH:MM:SS" for a number of seconds after 2025-01-01 00:00:00.
std::string storedMoment(int64_t seconds)
{
    // Whole days go to QDate, which handles month lengths and year ends; the rest is split into
    // hours, minutes and seconds. For example, 90061 seconds is one day plus 3661, which gives the
    // second day at 01:01:01.
    const QDate day = QDate(2025, 1, 1).addDays(seconds / 86400);
    const int64_t inDay = seconds % 86400;
    char out[24];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", day.year(), day.month(), day.day(),
                  int(inDay / 3600), int(inDay / 60 % 60), int(inDay % 60));
    return out;
}

} // namespace

// The folder is checked first because every later step writes into it. Running all fills in one
// transaction avoids committing row by row. If any fill throws, COMMIT is never reached and the
// constructor fails with that error.
BenchDatabase::BenchDatabase(const Contents &contents) : contents_(contents)
{
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary folder: " + dir_.errorString().toStdString());
    data::createDatabaseFile(data::databasePathIn(dir_.path()), QString::fromLatin1(data::kDatabasePassword));
    connection_.open(data::buildConnectionString(dir_.path()));
    sqlite3 *db = connection_.handle();
    exec(db, "BEGIN");
    fillContacts(db);
    fillGroups(db, "CUSGUP", contents_.groups);
    fillGroups(db, "NTEGUP", contents_.memoGroups);
    fillTasks(db);
    fillMemos(db);
    // Call, visit and file rows carry contact codes 1..contacts, the same keys fillContacts gave.
    fillLogs(db);
    exec(db, "COMMIT");
}

void BenchDatabase::fillContacts(sqlite3 *db)
{
    Insert insert(db, "INSERT INTO CUSHF (CUSHF_CDE, CUSHF_GUP_ID, CUSHF_NAM, CUSHF_SEX, CUSHF_ENG_NAM, CUSHF_BIR, "
                      "CUSHF_INC, CUSHF_DEP, CUSHF_BUSINESS, CUSHF_E_MAIL, CUSHF_WEB, CUSHF_MOB, CUSHF_INC_TEL, "
                      "CUSHF_INC_FAX, CUSHF_INC_HOME, CUSHF_QQ, CUSHF_MSN, CUSHF_PES_ID, CUSHF_ADD, CUSHF_HOM_ADD, "
                      "CUSHF_LIKE, CUSHF_MEMO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    TextMaker make;
    // Contact keys run 1..contacts. Each row draws its surname, given name, city and brand once
    // and reuses them across its columns, so the record holds together.
    for (int i = 0; i < contents_.contacts; ++i) {
        const Person &surname = make.pick(kSurnames);
        const Person &given = make.pick(kGivenNames);
        const City &city = make.pick(kCities);
        // The brand index is kept instead of a pick, so the company name and the web name use the
        // same position in kBrands and kBrandLetters.
        const int brand = make.number(0, int(std::size(kBrands)) - 1);
        const std::string pinyin = std::string(surname.pinyin) + given.pinyin;
        std::string lowerPinyin = pinyin;
        // Only the first letter is lowercased. For example, "Zhang" + "wei" gives "Zhangwei",
        // which becomes "zhangwei". Every surname in kSurnames begins with an upper-case ASCII
        // letter, which is what this step handles.
        lowerPinyin[0] = char(lowerPinyin[0] - 'A' + 'a');
        const std::string birthday = make.date(1950, 2000);
        const std::string localPhone = std::string(city.areaCode) + "-";
        // With no groups, every contact goes to the root, and the modulo below is never reached
        // with zero. Otherwise, contacts past rootContacts cycle through ids 2..groups+1. For
        // example, with 10,000 groups, index 20,005 goes to group 2 + 5 = 7.
        const bool inRoot = i < contents_.rootContacts || contents_.groups == 0;
        // Each character here takes three bytes in UTF-8. A non-zero byte at index 3 means a
        // two-character given name; a one-character name gets a second pick appended. In the
        // company name, substr(0, 6) keeps the city's first two characters. The identity number is
        // the city prefix, the birthday as eight digits (1975-03-14 gives 19750314) and four
        // random digits.
        insert.integer(i + 1)
            .integer(inRoot ? 1 : 2 + i % contents_.groups)
            .text(std::string(surname.hanzi) + given.hanzi + (given.hanzi[3] ? "" : make.pick(kGivenNames).hanzi))
            .text(make.number(0, 1) ? "男" : "女")
            .text(std::string(surname.pinyin) + " " + given.pinyin)
            .text(birthday)
            .text(std::string(city.city).substr(0, 6) + kBrands[brand] + make.pick(kTrades) + "有限公司")
            .text(make.pick(kDepartments))
            .text(make.pick(kBusiness))
            .text(lowerPinyin + make.digits(3) + "@" + make.pick(kMailHosts))
            .text(std::string("www.") + kBrandLetters[brand] + make.digits(2) + ".com.cn")
            .text("13" + make.digits(9))
            .text(localPhone + make.digits(8))
            .text(localPhone + make.digits(8))
            .text(localPhone + make.digits(8))
            .text(std::to_string(make.number(10000000, 999999999)))
            .text(lowerPinyin + "@hotmail.com")
            .text(city.idPrefix + birthday.substr(0, 4) + birthday.substr(5, 2) + birthday.substr(8, 2) + make.digits(4))
            .text(std::string(city.province) + city.city + make.pick(kDistricts) + make.pick(kRoads)
                  + std::to_string(make.number(1, 999)) + "号")
            .text(std::string(city.city) + make.pick(kDistricts) + make.pick(kRoads) + std::to_string(make.number(1, 99))
                  + "弄" + std::to_string(make.number(1, 30)) + "号")
            .text(make.pick(kLikes))
            .text(make.pick(kMemos))
            .write();
    }
}

void BenchDatabase::fillGroups(sqlite3 *db, const std::string &table, int count)
{
    // Ten top groups under the root (id 1), then every group in turn gets up to ten
    // subgroups until the count is reached: levels of 10, 100, 1,000, ... groups.
    const std::string sql =
        "INSERT INTO " + table + " (" + table + "_ID, " + table + "_PAR_ID, " + table + "_NAM) VALUES (?,?,?)";
    Insert insert(db, sql.c_str());
    TextMaker make;
    for (int k = 0; k < count; ++k) {
        // For example, k = 0..9 hang under id 1, and k = 10..19 hang under id 2, which is k = 0's
        // row since ids are k + 2. k = 25 goes under (25 - 10) / 10 + 2 = 3, the row of k = 1.
        const int parent = k < 10 ? 1 : (k - 10) / 10 + 2;
        // kTopGroups holds exactly ten names, so k < 10 indexes it directly. Deeper names are told
        // apart only by the region and k % 10 + 1, so names repeat.
        const std::string name = k < 10 ? std::string(kTopGroups[k])
                                        : make.pick(kRegions) + std::string("第") + std::to_string(k % 10 + 1) + "组";
        // Ids start at 2 because 1 is the root, which this method never inserts.
        insert.integer(k + 2).integer(parent).text(name).write();
    }
}

void BenchDatabase::fillTasks(sqlite3 *db)
{
    // Reminders every five minutes through 2025, so none falls on the checked moment,
    // except a few due ones; two more on that moment must not show (completed, or
    // reminder off).
    Insert insert(db, "INSERT INTO WRKHF (WRKHF_ID, WRKHF_ITEM, WRKHF_CMP, WRKHF_STA_DTE, WRKHF_END_DTE, WRKHF_IMP, "
                      "WRKHF_TIME, WRKHF_MEMO, WRKHF_NOTE, WRKHF_NOTE_DTE) VALUES (?,?,?,?,?,?,?,?,?,?)");
    TextMaker make;
    for (int i = 0; i < contents_.tasks; ++i) {
        // Slots repeat every 25,000 tasks, and each block holds one due task, so 100,000 tasks
        // give 4. With 7 or fewer tasks, none is due.
        const int slot = i % 25000;
        const bool due = slot == 7;
        // Slot 8 is completed. Other tasks are completed when i % 10 == 9, which never hits slot
        // 7, because 25,000 is a multiple of ten and slot 7 always has i % 10 == 7.
        const bool completed = slot == 8 || (!due && i % 10 == 9);
        // Slot 9 has its reminder off. So does every task with i % 10 == 3, which never falls in
        // slots 7 or 8.
        const bool reminderOn = slot != 9 && i % 10 != 3;
        // Every other task sits i * 300 seconds after the start, five minutes apart. 100,000 tasks
        // reach about 347 days, so none lands on the checked moment.
        const std::string moment = (slot >= 7 && slot <= 9) ? std::string(kStoredReminderMoment) : storedMoment(int64_t(i) * 300);
        insert.integer(i + 1)
            .text(make.pick(kTaskVerbs) + std::string(make.pick(kCities).city) + make.pick(kBrands) + make.pick(kTrades) + "有限公司")
            .integer(completed ? 1 : 0)
            .text(make.date(2025, 2025))
            .text(make.date(2026, 2026))
            .text(make.pick(kImportance))
            .text(make.pick(kDayParts))
            .text(make.pick(kMemoTexts))
            .integer(reminderOn ? 1 : 0)
            .text(moment)
            .write();
        // Only slot 7 counts, matching the rows filled as due, so callers can compare a check's
        // result against dueReminders().
        dueReminders_ += due ? 1 : 0;
    }
}

void BenchDatabase::fillMemos(sqlite3 *db)
{
    Insert insert(db, "INSERT INTO NTE (NTE_ID, NTE_GUP_ID, NTE_TITLE, NTE_MEMO, NTE_NOT, NTE_NOT_DTE, NTE_INP_DTE) "
                      "VALUES (?,?,?,?,?,?,?)");
    TextMaker make;
    for (int i = 0; i < contents_.memos; ++i) {
        // Memos repeat every 50,000: slot 11 is due and slot 12 has its reminder off, so 100,000
        // memos add 2 due reminders. 11 % 5 is 1, so the i % 5 == 4 rule never turns a due memo
        // off.
        const int slot = i % 50000;
        const bool due = slot == 11;
        const bool reminderOn = slot != 12 && i % 5 != 4;
        // The extra 150 seconds puts memo moments halfway between task moments, so no task and
        // memo share a moment.
        const std::string moment = (slot == 11 || slot == 12) ? std::string(kStoredReminderMoment)
                                                              : storedMoment(int64_t(i) * 300 + 150);
        // Without memo groups, fifty group ids that no tree shows.
        const int groups = contents_.memoGroups > 0 ? contents_.memoGroups : 50;
        // Memo ids 1..rootMemos sit under root 1, and the rest cycle over ids 2..groups+1.
        const int group = i < contents_.rootMemos ? 1 : 2 + i % groups;
        insert.integer(i + 1)
            .integer(group)
            .text(make.pick(kMemoTitles) + std::to_string(i % 1000))
            .text(make.pick(kMemoTexts))
            .integer(reminderOn ? 1 : 0)
            .text(moment)
            .text(make.date(2024, 2025))
            .write();
        dueReminders_ += due ? 1 : 0;
    }
}

void BenchDatabase::fillLogs(sqlite3 *db)
{
    // All three inserts stay prepared together, so each contact's calls, visits and files are
    // written in one pass over the contacts.
    Insert call(db, "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (?,?,?,?)");
    Insert visit(db, "INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE, CUSVST_TME, CUSVST_ME, CUSVST_HE, CUSVST_NOTE) "
                     "VALUES (?,?,?,?,?,?)");
    Insert file(db, "INSERT INTO CUSFLE (CUSFLE_CDE, CUSFLE_FILE_NAM) VALUES (?,?)");
    TextMaker make;
    // A summary of one or two remarks, as people type them.
    auto summary = [&make] {
        // number(0, 1) adds zero or one more phrase, so a summary has one or two phrases joined by
        // the separator and ends with the closing mark.
        std::string text = make.pick(kLogPhrases);
        for (int n = make.number(0, 1); n > 0; --n)
            text += std::string("；") + make.pick(kLogPhrases);
        return text + "。";
    };
    for (int code = 1; code <= contents_.contacts; ++code) {
        for (int n = 0; n < contents_.callsPerContact; ++n)
            call.integer(code).text(make.date(2018, 2025)).text(make.pick(kCallTypes)).text(summary()).write();
        for (int n = 0; n < contents_.visitsPerContact; ++n) {
            char time[16];
            // Visit times fall between 08:00 and 17:55 on five-minute marks, since the minutes are
            // 0..11 times 5.
            std::snprintf(time, sizeof time, "%02d:%02d:00", make.number(8, 17), make.number(0, 11) * 5);
            visit.integer(code)
                .text(make.date(2018, 2025))
                .text(time)
                .text(make.pick(kStaff))
                .text(std::string(make.pick(kSurnames).hanzi) + make.pick(kGivenNames).hanzi)
                .text(summary())
                .write();
        }
        // The path names the contact's code, a kind, a year and an ending. It is only stored as
        // text; no file is created.
        for (int n = 0; n < contents_.filesPerContact; ++n)
            file.integer(code)
                .text(std::string("D:\\客户资料\\") + std::to_string(code) + "\\" + make.pick(kFileKinds)
                      + std::to_string(make.number(2018, 2025)) + make.pick(kFileEndings))
                .write();
    }
}

BenchDatabase &largeDatabase()
{
    // Built on the first call and shared by every later one, so the fill is paid once per program.
    // The braces fill contacts, groups, tasks and memos in that order.
    static BenchDatabase database(Contents{100000, 10000, 100000, 100000});
    return database;
}

BenchDatabase &loggedDatabase()
{
    // Same order as above, then two calls, one visit and one file per contact.
    static BenchDatabase database(Contents{100000, 1000, 20000, 20000, 2, 1, 1});
    return database;
}

Contents startContents()
{
    // Only describes contents and builds nothing. The braces fill the first seven fields, and the
    // last three are set by name after them.
    Contents contents{100000, 10000, 100000, 100000, 2, 0, 0};
    contents.memoGroups = 1000;
    contents.rootContacts = 20000;
    contents.rootMemos = 20000;
    return contents;
}

BenchDatabase &groupDatabase(int groups)
{
    // One database per group count, made the first time that count is asked for and kept for the
    // rest of the program.
    static std::map<int, std::unique_ptr<BenchDatabase>> databases;
    std::unique_ptr<BenchDatabase> &database = databases[groups];
    if (!database)
        database = std::make_unique<BenchDatabase>(Contents{0, groups, 0, 0});
    return *database;
}

void rawGroupRead(benchmark::State &state)
{
    const int groups = int(state.range(0));
    BenchDatabase &db = groupDatabase(groups);
    for (auto _ : state) {
        // Counting the rows checks that the read returned every group the fill wrote. A short
        // count stops the run instead of reporting a speed for an incomplete read.
        if (readAllRows(db.handle(), "SELECT * FROM CUSGUP") != groups) {
            state.SkipWithError("the raw read did not return every group");
            break;
        }
    }
    // Items are groups read, so the report gives groups per second across sizes.
    state.SetItemsProcessed(state.iterations() * groups);
}

} // namespace bench
