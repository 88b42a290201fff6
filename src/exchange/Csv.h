// Contacts as comma-separated values: written in UTF-8 with a byte-order mark (so that
// spreadsheet programs show Chinese), one header row of the fields' Chinese captions;
// read in UTF-8, UTF-16 or GB18030 (GBK, GB2312), found from the bytes, with a header row
// whose names are matched to fields (Chinese and English, the columns of common mail and
// phone exports). Quoted values may hold commas, quotes and line breaks. A column no
// field takes goes into the notes as "header：value".
#pragma once

#include "Records.h"

#include <QByteArray>

#include <functional>
#include <vector>

class QIODevice;

namespace exchange {

// The byte-order mark and the header row.
QByteArray csvHeader();
// One contact's row, ending in CRLF.
QByteArray csvRow(const Contact &contact);

// Reads the rows of `device` after its header row, handing each contact to `take` with
// the line its row begins on; as readVCards() does with problems and cancelling. A value
// longer than kLongestLine and columns beyond kMostColumns are left out, each said once.
// `layout`, when given, is told how the file is read: its encoding and where each
// column goes ("表格（CSV，GB18030）：手机 → 手机号码，…").
void readCsvContacts(QIODevice &device, const std::function<void(Contact &&contact, qint64 line)> &take,
                     std::vector<Problem> &problems, const std::function<bool()> &cancelled = {},
                     QString *layout = nullptr);

constexpr int kMostColumns = 1024;

} // namespace exchange
