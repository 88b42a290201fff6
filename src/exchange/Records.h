// What leaves and enters the file through the exchange formats: a contact with its
// twenty fields and its group, a task, a memo; and what a reader could not read. Plain
// values, with no database behind them.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

namespace exchange {

// A contact's fields, in the order of the contact table's columns.
enum class ContactField {
    Name,
    Sex,         // "男" or "女", or empty
    EnglishName,
    Birthday,    // stored as YYYY-MM-DD
    Company,
    Department,
    Title,
    Email,
    Web,
    Mobile,
    CompanyPhone,
    Fax,
    HomePhone,
    QQ,
    MSN,
    IdNumber,
    CompanyAddress,
    HomeAddress,
    Hobbies,
    Notes,
};
constexpr std::size_t kContactFieldCount = 20;

// The contact table's column of each field, in ContactField order.
inline constexpr std::array<const char *, kContactFieldCount> kContactColumns = {
    "CUSHF_NAM",   "CUSHF_SEX", "CUSHF_ENG_NAM", "CUSHF_BIR", "CUSHF_INC",      "CUSHF_DEP",     "CUSHF_BUSINESS",
    "CUSHF_E_MAIL", "CUSHF_WEB", "CUSHF_MOB",    "CUSHF_INC_TEL", "CUSHF_INC_FAX", "CUSHF_INC_HOME", "CUSHF_QQ",
    "CUSHF_MSN",   "CUSHF_PES_ID", "CUSHF_ADD",  "CUSHF_HOM_ADD", "CUSHF_LIKE",   "CUSHF_MEMO"};

struct Contact {
    std::array<QString, kContactFieldCount> fields;
    QStringList group; // the group's path below the root, outermost first; empty: the root

    QString &operator[](ContactField field) { return fields[std::size_t(field)]; }
    const QString &operator[](ContactField field) const { return fields[std::size_t(field)]; }
};

struct Task {
    QString subject;
    bool completed = false;
    QDate start;
    QDate end;
    QString importance; // "非常重要", "重要", "不重要" or empty
    QString duration;   // free text ("半小时", "1天", ...)
    QString notes;
    bool reminderOn = false;
    QDateTime reminder; // local time, to the second; invalid: none
};

struct Memo {
    QString title;
    QString text;
    bool reminderOn = false;
    QDateTime reminder; // local time, to the second; invalid: none
    QDate entered;      // the day it was written
    QStringList group;  // the memo group's path below the root; empty: the root
};

// Something a reader could not read, and where: it went on after it.
struct Problem {
    qint64 line = 0; // 1-based line of the file; 0: the file as a whole
    QString what;
};

} // namespace exchange
